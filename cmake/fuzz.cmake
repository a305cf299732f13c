# libFuzzer targets, built only with -DORVALE_FUZZ=ON and clang. scripts/fuzz builds and runs
# them; scripts/fuzz-smoke runs each briefly on its saved corpus as part of the tests.
include_guard(GLOBAL)

option(ORVALE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ORVALE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVALE_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  get_filename_component(ORVALE_FUZZ_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  find_package(nlohmann_json 3 REQUIRED)

  # Each target with the few sources it tests, compiled with the fuzzer's instrumentation.
  function(orvale_fuzz_target name)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${ORVALE_FUZZ_ROOT}/src)
    target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
    target_compile_options(${name} PRIVATE -g -O1 -fno-omit-frame-pointer
                           -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endfunction()

  orvale_fuzz_target(orvale_csv_fuzz
    ${ORVALE_FUZZ_ROOT}/fuzz/csv_fuzz.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/csv.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/text.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/posix/os_error.cpp)
  orvale_fuzz_target(orvale_json_bytes_fuzz
    ${ORVALE_FUZZ_ROOT}/fuzz/json_bytes_fuzz.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/json_bytes.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/text.cpp)
  orvale_fuzz_target(orvale_args_fuzz
    ${ORVALE_FUZZ_ROOT}/fuzz/args_fuzz.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/args.cpp
    ${ORVALE_FUZZ_ROOT}/src/shell/shell_args.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/json_bytes.cpp
    ${ORVALE_FUZZ_ROOT}/src/core/text.cpp)
  orvale_fuzz_target(orvale_uri_fuzz
    ${ORVALE_FUZZ_ROOT}/fuzz/uri_fuzz.cpp
    ${ORVALE_FUZZ_ROOT}/src/shell/uri.cpp
    ${ORVALE_FUZZ_ROOT}/src/shell/assets.cpp)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORVALE_FUZZ_BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
  target_link_libraries(orvale_uri_fuzz PRIVATE PkgConfig::ORVALE_FUZZ_BROTLI)
endif()
