# The editor area's text widget. By default the patched copy of
# third_party/qscintilla is built (very long lines stay editable there);
# -DPLUMORA_SYSTEM_QSCINTILLA=ON takes Debian's libqscintilla2-qt6 instead,
# for comparing the two.
option(PLUMORA_SYSTEM_QSCINTILLA "Use the system's unpatched QScintilla" OFF)

if(NOT PLUMORA_SYSTEM_QSCINTILLA)
  if(NOT TARGET QScintilla::QScintilla)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../third_party/qscintilla ${CMAKE_BINARY_DIR}/third_party/qscintilla)
  endif()
  set(QScintilla_FOUND TRUE)
  return()
endif()

# Debian's libqscintilla2-qt6-dev ships no CMake package; find it by hand.
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintillabase.h
  PATHS /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6 ${Qt6_DIR}/../../../include/qt6)
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla DEFAULT_MSG QSCINTILLA_LIBRARY QSCINTILLA_INCLUDE_DIR)
if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION ${QSCINTILLA_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QSCINTILLA_INCLUDE_DIR}
    INTERFACE_COMPILE_DEFINITIONS QSCINTILLA_DLL
    INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endif()
