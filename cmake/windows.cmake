# The Windows build (cross-compiled with mingw-w64, run under wine by scripts/test-windows): the
# toolkit-free code that has its Windows implementations, and its native unit tests. The window
# and web view backend is not part of it.
include_guard(GLOBAL)

# Header-only libraries of the build machine, without the rest of its /usr/include.
set(ORVALE_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${ORVALE_HOST_HEADERS}")
file(CREATE_LINK /usr/include/nlohmann "${ORVALE_HOST_HEADERS}/nlohmann" SYMBOLIC)
file(CREATE_LINK /usr/include/asio "${ORVALE_HOST_HEADERS}/asio" SYMBOLIC)
file(CREATE_LINK /usr/include/asio.hpp "${ORVALE_HOST_HEADERS}/asio.hpp" SYMBOLIC)

# Static runtime: the programs run from any folder of a wine prefix.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_options(-Wall -Wextra)

# The portable helpers with their Windows platform files.
set(ORVALE_WINDOWS_CORE_SOURCES
  src/core/args.cpp src/core/csv.cpp src/core/csv_file.cpp src/core/file.cpp src/core/fs_walk.cpp
  src/core/json_bytes.cpp src/core/paths.cpp src/core/result.cpp src/core/text.cpp)
file(GLOB ORVALE_WINDOWS_PLATFORM_SOURCES CONFIGURE_DEPENDS src/core/windows/*.cpp)
add_library(orvale_core STATIC ${ORVALE_WINDOWS_CORE_SOURCES} ${ORVALE_WINDOWS_PLATFORM_SOURCES})
target_include_directories(orvale_core PUBLIC src)
target_include_directories(orvale_core SYSTEM PUBLIC "${ORVALE_HOST_HEADERS}")

add_library(orvale_shell STATIC src/shell/uri.cpp src/shell/ipc.cpp src/shell/options.cpp)
target_link_libraries(orvale_shell PUBLIC orvale_core)

# The page's secrets in the credential store (one library name with the Linux store), and the
# secret commands' bodies on their own until the rest of src/commands builds here.
add_library(orvale_secret STATIC src/shell/secret/windows/credential_store.cpp)
target_link_libraries(orvale_secret PUBLIC orvale_core advapi32)
add_library(orvale_secret_commands STATIC src/commands/secrets.cpp)
target_link_libraries(orvale_secret_commands PUBLIC orvale_core)

# The command bodies and the dispatcher, with their Windows platform files.
file(GLOB ORVALE_COMMAND_SOURCES CONFIGURE_DEPENDS src/commands/*.cpp src/commands/windows/*.cpp)
add_library(orvale_commands STATIC ${ORVALE_COMMAND_SOURCES})
target_link_libraries(orvale_commands PUBLIC orvale_core)

# File dialogs answered from a script and an opener that logs, and orvale-invoke over them.
file(GLOB ORVALE_SCRIPTED_SOURCES CONFIGURE_DEPENDS src/shell/scripted/*.cpp)
add_library(orvale_scripted STATIC ${ORVALE_SCRIPTED_SOURCES})
target_link_libraries(orvale_scripted PUBLIC orvale_core ws2_32 mswsock)
add_executable(orvale-invoke tools/orvale_invoke.cpp tools/invoke_console_windows.cpp)
target_link_libraries(orvale-invoke PRIVATE orvale_commands orvale_secret orvale_scripted shell32)

if(ORVALE_BUILD_TESTS)
  # GoogleTest from Debian's source package, built with this toolchain.
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # The units whose code the Windows build has; expectations that differ by platform come from
  # the platform inside the tests.
  set(ORVALE_WINDOWS_TESTS json_bytes text paths unicode_case shell_uri shell_ipc)
  set(ORVALE_WINDOWS_TEST_SOURCES)
  foreach(unit IN LISTS ORVALE_WINDOWS_TESTS)
    list(APPEND ORVALE_WINDOWS_TEST_SOURCES tests/native/${unit}_test.cpp)
  endforeach()
  file(GLOB ORVALE_WINDOWS_ONLY_TESTS CONFIGURE_DEPENDS tests/native/windows/*_test.cpp)
  add_executable(orvale_tests ${ORVALE_WINDOWS_TEST_SOURCES} ${ORVALE_WINDOWS_ONLY_TESTS})
  target_include_directories(orvale_tests PRIVATE tests/native)
  target_link_libraries(orvale_tests PRIVATE orvale_shell gtest gtest_main gmock)

  # The secret commands, one per process, for the tests of secrets kept between runs; built
  # beside orvale_tests.exe, which starts it.
  add_executable(orvale_secret_command tests/native/windows/secret_command.cpp)
  target_link_libraries(orvale_secret_command PRIVATE orvale_secret_commands orvale_secret)
  target_link_libraries(orvale_tests PRIVATE orvale_secret)
  add_dependencies(orvale_tests orvale_secret_command)

  # The black-box command tests: orvale-invoke.exe started as a child process on real files in
  # the wine prefix (Z: is the build machine's root there).
  set(ORVALE_WINDOWS_BLACKBOX_TESTS own_paths workspace templates local_files downloads scan secrets dispatch pickers)
  set(ORVALE_WINDOWS_BLACKBOX_SOURCES)
  foreach(unit IN LISTS ORVALE_WINDOWS_BLACKBOX_TESTS)
    list(APPEND ORVALE_WINDOWS_BLACKBOX_SOURCES tests/blackbox/${unit}_test.cpp)
  endforeach()
  add_executable(orvale_blackbox_tests ${ORVALE_WINDOWS_BLACKBOX_SOURCES})
  target_include_directories(orvale_blackbox_tests PRIVATE tests/blackbox tests/native)
  target_link_libraries(orvale_blackbox_tests PRIVATE orvale_core gtest gtest_main gmock advapi32)
  target_compile_definitions(orvale_blackbox_tests PRIVATE
    ORVALE_INVOKE_PATH="Z:${CMAKE_BINARY_DIR}/orvale-invoke.exe"
    ORVALE_BUILD_DIR="Z:${CMAKE_BINARY_DIR}")
  add_dependencies(orvale_blackbox_tests orvale-invoke)
endif()
