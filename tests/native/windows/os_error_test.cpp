// The Windows error texts: the system's own message for each code, then the code.
#include "core/os_error.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/windows/wide.hpp"

namespace orvale {
namespace {

// The message table's text for `code`, read here straight from the system.
std::string system_message(DWORD code) {
  wchar_t buffer[1024] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, 1024, nullptr);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'\t'))
    text.remove_suffix(1);
  return windows::narrow(text).value_or("");
}

TEST(OsError, SystemMessageThenTheCode) {
  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_FILE_EXISTS,
                     ERROR_ALREADY_EXISTS, ERROR_DISK_FULL}) {
    const std::string message = system_message(code);
    ASSERT_FALSE(message.empty()) << code;
    EXPECT_EQ(os_error_text(static_cast<int>(code)), message + " (os error " + std::to_string(code) + ")");
    const char last = message.back();
    EXPECT_FALSE(last == ' ' || last == '\n' || last == '\r') << code;
  }
}

TEST(OsError, ACodeWithoutAMessageSaysWhyTheLookupFailed) {
  const std::string text = os_error_text(0x2345678);
  EXPECT_EQ(text.rfind("OS Error 36984440 (FormatMessageW() returned error ", 0), 0u) << text;
  EXPECT_EQ(text.back(), ')');
}

}  // namespace
}  // namespace orvale
