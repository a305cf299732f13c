# The Windows build (cross-compiled with mingw-w64, run under wine by scripts/test-windows): the
# toolkit-free code that has its Windows implementations, and its native tests. The window and
# web view backend is not part of it. Here: where its dependencies come from, and its platform
# folders.
include_guard(GLOBAL)

set(ORVALE_PLATFORM windows)

# Header-only libraries of the build machine, without the rest of its /usr/include.
set(ORVALE_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${ORVALE_HOST_HEADERS}")
file(CREATE_LINK /usr/include/nlohmann "${ORVALE_HOST_HEADERS}/nlohmann" SYMBOLIC)
file(CREATE_LINK /usr/include/asio "${ORVALE_HOST_HEADERS}/asio" SYMBOLIC)
file(CREATE_LINK /usr/include/asio.hpp "${ORVALE_HOST_HEADERS}/asio.hpp" SYMBOLIC)
add_library(orvale_platform INTERFACE)
target_include_directories(orvale_platform SYSTEM INTERFACE "${ORVALE_HOST_HEADERS}")

# Static runtime: the programs run from any folder of a wine prefix.
add_link_options(-static -static-libgcc -static-libstdc++)

set(ORVALE_SHELL_LIBS)
set(ORVALE_SECRET_SOURCE_DIR src/shell/secret/windows)
set(ORVALE_SECRET_LIBS advapi32)
set(ORVALE_SCRIPTED_LIBS ws2_32 mswsock)
set(ORVALE_INVOKE_LIBS shell32)
set(ORVALE_BLACKBOX_LIBS advapi32)
# The tests start orvale-invoke.exe inside the wine prefix, where Z: is the build machine's root.
set(ORVALE_TEST_PATH_PREFIX "Z:")

if(ORVALE_BUILD_TESTS)
  # GoogleTest from Debian's source package, built with this toolchain.
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # The units whose code the Windows build has, and the Windows-only ones.
  set(ORVALE_NATIVE_TEST_SOURCES)
  foreach(unit IN ITEMS args json_bytes text paths unicode_case shell_uri shell_ipc shell_args window_rules file
                       playing_cache)
    list(APPEND ORVALE_NATIVE_TEST_SOURCES tests/native/${unit}_test.cpp)
  endforeach()
  file(GLOB ORVALE_WINDOWS_ONLY_TESTS CONFIGURE_DEPENDS tests/native/windows/*_test.cpp)
  list(APPEND ORVALE_NATIVE_TEST_SOURCES ${ORVALE_WINDOWS_ONLY_TESTS})
  set(ORVALE_BLACKBOX_TEST_SOURCES)
  foreach(unit IN ITEMS own_paths workspace templates local_files downloads scan secrets dispatch pickers
                       playing_cache)
    list(APPEND ORVALE_BLACKBOX_TEST_SOURCES tests/blackbox/${unit}_test.cpp)
  endforeach()
endif()
