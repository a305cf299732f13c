# The secret commands, one per process, for the Windows tests of secrets kept between runs; built
# beside orvale_tests.exe, which starts it.
include_guard(GLOBAL)

if(ORVALE_BUILD_TESTS)
  add_executable(orvale_secret_command tests/native/windows/secret_command.cpp)
  target_link_libraries(orvale_secret_command PRIVATE orvale_commands orvale_secret)
  add_dependencies(orvale_tests orvale_secret_command)
endif()
