# The Linux build's dependencies, from the system's packages, and its platform folders.
include_guard(GLOBAL)

set(ORVALE_PLATFORM posix)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

add_library(orvale_platform INTERFACE)
target_link_libraries(orvale_platform INTERFACE nlohmann_json::nlohmann_json PkgConfig::ICU Threads::Threads)

set(ORVALE_SHELL_LIBS PkgConfig::BROTLI)
set(ORVALE_SECRET_SOURCE_DIR src/shell/secret)
set(ORVALE_SECRET_LIBS PkgConfig::LIBSECRET)
set(ORVALE_SCRIPTED_LIBS Threads::Threads)
set(ORVALE_INVOKE_LIBS)
# The black-box tests lock and unlock a keyring of their own over D-Bus.
set(ORVALE_BLACKBOX_LIBS PkgConfig::GIO)
set(ORVALE_TEST_PATH_PREFIX "")

if(ORVALE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # Every unit test, except those of the compiled page, which build with the client (shell.cmake).
  file(GLOB ORVALE_NATIVE_TEST_SOURCES CONFIGURE_DEPENDS tests/native/*_test.cpp)
  list(FILTER ORVALE_NATIVE_TEST_SOURCES EXCLUDE REGEX "/tests/native/shell_manifest_test\\.cpp$")
  file(GLOB ORVALE_BLACKBOX_TEST_SOURCES CONFIGURE_DEPENDS tests/blackbox/*_test.cpp)
endif()
