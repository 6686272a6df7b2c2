# Installing Plumora (cmake --install) and packaging it as a .deb (cpack).
#
#   bin/plumora                              the program
#   <libdir>/plumora/plumora_preview_engine  the preview's web engine plugin,
#                                            found relative to the program
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1
#   share/doc/plumora                        copyright and changelog
include(GNUInstallDirs)

# The plugin is private: it lies in the library folder of its architecture
# where there is one (lib/x86_64-linux-gnu/plumora), as Debian keeps private
# libraries, and never in a folder the dynamic linker searches (a package
# with a library there runs ldconfig when it is installed and removed).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(PLUMORA_ENGINE_INSTALL_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/plumora)
else()
  set(PLUMORA_ENGINE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/plumora)
endif()
set(PLUMORA_ENGINE_FULL_DIR ${CMAKE_INSTALL_PREFIX}/${PLUMORA_ENGINE_INSTALL_DIR})
# The installed program finds its plugin from its own location, never from a
# folder of the build that made it.
file(RELATIVE_PATH plumora_engine_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${PLUMORA_ENGINE_FULL_DIR})
target_compile_definitions(plumora_preview PRIVATE PLUMORA_ENGINE_INSTALL_DIR="${plumora_engine_from_bin}")

install(TARGETS plumora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS plumora_preview_engine LIBRARY DESTINATION ${PLUMORA_ENGINE_INSTALL_DIR})

# Who maintains the package (its Maintainer field and changelog), as
# "Name <address>": the project's maintainers unless DEBFULLNAME and DEBEMAIL
# (Debian's tools' own variables) or -DPLUMORA_MAINTAINER say otherwise. The
# default is fixed, so that a package never depends on who built it.
set(plumora_default_maintainer "Plumora maintainers <maintainers@users.noreply.c-seed-221028bf.example>")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(plumora_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(PLUMORA_MAINTAINER "${plumora_default_maintainer}" CACHE STRING
    "The package's maintainer, as Name <address>")

add_subdirectory(${PROJECT_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PLUMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for web-forum posts in ZQM markup")
# The long description, below the summary (which CPack puts first).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Plumora is a desktop editor for composing posts for web discussion forums
in the ZQM bracket markup, such as [b]bold[/b] or [url=...]a link[/url].
Toolbars, combo boxes and menus wrap the selected text in markup; a symbol
bar inserts Chinese punctuation; post templates give a post its skeleton.

The post can be previewed as a web page, converted to HTML in place and sent
to the clipboard whole. Plain-text files are opened, saved, searched and
printed. The interface is in Traditional Chinese and documents are Big5
(code page 950) text. A blinking tray icon keeps the program at hand.")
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
