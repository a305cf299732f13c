# orvale-invoke (the dispatcher without a display), the secret store, the scripted dialogs and
# opener, and the black-box command tests that drive orvale-invoke as a child process.

# The page's secrets in the Secret Service (libsecret).
file(GLOB ORVALE_SECRET_SOURCES CONFIGURE_DEPENDS src/shell/secret/*.cpp)
add_library(orvale_secret STATIC ${ORVALE_SECRET_SOURCES})
target_link_libraries(orvale_secret PUBLIC orvale_core PkgConfig::LIBSECRET)

# File dialogs answered from a script, an opener that logs, a worker pool.
file(GLOB ORVALE_SCRIPTED_SOURCES CONFIGURE_DEPENDS src/shell/scripted/*.cpp)
add_library(orvale_scripted STATIC ${ORVALE_SCRIPTED_SOURCES})
target_link_libraries(orvale_scripted PUBLIC orvale_core Threads::Threads)

add_executable(orvale-invoke tools/orvale_invoke.cpp tools/invoke_console_posix.cpp)
target_link_libraries(orvale-invoke PRIVATE orvale_commands orvale_secret orvale_scripted)
set_target_properties(orvale-invoke PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(ORVALE_BUILD_TESTS)
  # Unit tests of the secret store and the scripted stand-ins live in the native test binary.
  if(TARGET orvale_tests)
    target_link_libraries(orvale_tests PRIVATE orvale_secret orvale_scripted)
  endif()

  file(GLOB ORVALE_BLACKBOX_SOURCES CONFIGURE_DEPENDS tests/blackbox/*_test.cpp)
  if(ORVALE_BLACKBOX_SOURCES)
    add_executable(orvale_blackbox_tests ${ORVALE_BLACKBOX_SOURCES})
    target_include_directories(orvale_blackbox_tests PRIVATE tests/blackbox tests/native)
    target_link_libraries(orvale_blackbox_tests PRIVATE orvale_core GTest::gtest GTest::gtest_main
                                                        GTest::gmock)
    target_compile_definitions(orvale_blackbox_tests PRIVATE
      ORVALE_INVOKE_PATH="$<TARGET_FILE:orvale-invoke>"
      ORVALE_BUILD_DIR="${CMAKE_BINARY_DIR}")
    add_dependencies(orvale_blackbox_tests orvale-invoke)
    gtest_discover_tests(orvale_blackbox_tests TEST_PREFIX "blackbox." DISCOVERY_TIMEOUT 60)
  endif()
endif()

# Benchmark of the byte-array road (bench/bytes/run); not built by default, not a test.
add_executable(orvale_bench_json_bytes EXCLUDE_FROM_ALL bench/bytes/json_bytes_bench.cpp)
target_link_libraries(orvale_bench_json_bytes PRIVATE orvale_commands)
