# libFuzzer targets, built only with -DORVALE_FUZZ=ON and clang. Not part of the tests or CI;
# scripts/fuzz builds and runs them.
include_guard(GLOBAL)

option(ORVALE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ORVALE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVALE_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  get_filename_component(ORVALE_FUZZ_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

  # The reader and the text rules it uses, compiled with the fuzzer's instrumentation.
  add_executable(orvale_csv_fuzz
    ${ORVALE_FUZZ_ROOT}/fuzz/csv_fuzz.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/csv.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/text.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/os_error.cpp)
  target_include_directories(orvale_csv_fuzz PRIVATE ${ORVALE_FUZZ_ROOT}/src)
  target_compile_options(orvale_csv_fuzz PRIVATE -g -O1 -fno-omit-frame-pointer
                         -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(orvale_csv_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
