/*
 * Checks that an error code becomes the system's message followed by its signed number in
 * brackets.
 */
#include "core/os_error.hpp"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace orvale {
namespace {

TEST(OsError, SystemMessageThenTheCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(EEXIST), "File exists (os error 17)");
  EXPECT_EQ(os_error(ENOSPC).text, "No space left on device (os error 28)");
}

TEST(OsError, UnknownAndNegativeCodesKeepTheirSignedNumber) {
  // The expected message is asked from strerror, since its wording for unknown codes differs
  // between C libraries.
  EXPECT_EQ(os_error_text(-5), std::string(std::strerror(-5)) + " (os error -5)");
  EXPECT_EQ(os_error_text(99999), std::string(std::strerror(99999)) + " (os error 99999)");
}

TEST(OsError, NoMessageEndsInWhiteSpace) {
  for (int code = 0; code < 140; ++code) {
    std::string text = os_error_text(code);
    std::string suffix = " (os error " + std::to_string(code) + ")";
    ASSERT_GT(text.size(), suffix.size());
    ASSERT_EQ(text.substr(text.size() - suffix.size()), suffix);
    // The suffix starts with its own blank, so the character before it is the message's last; the
    // size check above keeps the index valid.
    char last = text[text.size() - suffix.size() - 1];
    EXPECT_FALSE(last == ' ' || last == '\t' || last == '\n' || last == '\r') << code;
  }
}

}  // namespace
}  // namespace orvale
