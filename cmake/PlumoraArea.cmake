# plumora_expose(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>): lets <target>
# (and, if PUBLIC, whatever links it) include the headers of <folder> as
# "<folder>/name.h", and nothing else of the source tree. The include path is
# a folder of the build tree holding one link to <folder>, so a subsystem
# that does not link the main window's library cannot reach "app/...".
function(plumora_expose target scope folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  set(link ${root}/${folder})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} target_now)
    if(NOT target_now STREQUAL ${PROJECT_SOURCE_DIR}/${folder})
      file(REMOVE ${link})
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# plumora_area(<target> LIBS ...): a static library of every .cpp, .h and .qrc
# in the calling folder, which it exposes to its users. The main window's
# handler files (form1_*.cpp) are left out: app/CMakeLists.txt lists them in
# the window's library, where the window's header is in reach.
function(plumora_area target)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/form1_[^/]*\\.cpp$")
  add_library(${target} STATIC ${srcs})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  plumora_expose(${target} PUBLIC ${folder})
  target_link_libraries(${target} PUBLIC ${A_LIBS})
endfunction()
