# Installing Plumora (cmake --install) and packaging it as a .deb (cpack).
#
#   bin/plumora                              the program
#   <libdir>/plumora/plumora_preview_engine  the preview's web engine plugin,
#                                            found relative to the program
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1
include(GNUInstallDirs)

set(PLUMORA_ENGINE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/plumora)
# The installed program finds its plugin from its own location, never from a
# folder of the build that made it.
file(RELATIVE_PATH plumora_engine_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/plumora)
target_compile_definitions(plumora_preview PRIVATE PLUMORA_ENGINE_INSTALL_DIR="${plumora_engine_from_bin}")

install(TARGETS plumora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS plumora_preview_engine LIBRARY DESTINATION ${PLUMORA_ENGINE_INSTALL_DIR})
add_subdirectory(${PROJECT_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Plumora developers <plumora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for web-forum posts in ZQM markup")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "editor for web-forum posts in ZQM markup
 Plumora writes posts for web forums in the ZQM bracket markup, with
 toolbars, a symbol bar, post templates, a web preview and conversion to
 HTML. Its interface is Traditional Chinese; its documents are Big5 text.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://plumora.invalid/")
# The shared libraries the program and its plugin link come from
# dpkg-shlibdeps; what they load at run time without linking is named here:
# Qt's X11 platform plugin, the web engine's helper process, Qt's Chinese
# translations and a font with the Chinese characters.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6webenginecore6-bin, qt6-translations-l10n, fonts-arphic-uming | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only what the install rules above name: the tests' and benchmarks' targets
# have no install rules of their own.
include(CPack)
