# Sanitizer and fuzzing builds (clang only).
#
#   -DPLUMORA_SANITIZE=ON  every target built with AddressSanitizer and
#                          UndefinedBehaviorSanitizer; any finding stops the
#                          program (no recovery), so a test that trips one fails.
#   -DPLUMORA_FUZZ=ON      also the libFuzzer targets of fuzz/ (implies the
#                          sanitizers; the libraries get coverage instrumentation).
#
#   CC=clang CXX=clang++ cmake -S . -B build-asan -DPLUMORA_FUZZ=ON
#
# Run the tests and fuzz targets with the environment of scripts/fuzz.sh
# (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS with fuzz/lsan.supp).
option(PLUMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)
option(PLUMORA_FUZZ "Build the libFuzzer targets in fuzz/ (clang, implies PLUMORA_SANITIZE)" OFF)

if(PLUMORA_FUZZ)
  set(PLUMORA_SANITIZE ON)
endif()

if(PLUMORA_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PLUMORA_SANITIZE and PLUMORA_FUZZ need clang: configure with CXX=clang++")
  endif()
  set(plumora_san_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${plumora_san_flags})
  add_link_options(${plumora_san_flags})
  if(PLUMORA_FUZZ)
    # Coverage feedback from our own code; the fuzz targets add libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

if(PLUMORA_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
