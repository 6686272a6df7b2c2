# Every target of the project compiles with these warnings; the build stays
# free of them. scripts/test.sh turns PLUMORA_WERROR on, so a warning fails
# the tests as an error would.
option(PLUMORA_WERROR "Treat compiler warnings as errors" OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wpedantic)
  if(PLUMORA_WERROR)
    add_compile_options(-Werror)
  endif()
endif()
