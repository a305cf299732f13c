/*
 * Builds the text for an errno value: the C library's message without trailing white space, then
 * the number, as in "No such file or directory (os error 2)".
 */
#include "core/os_error.hpp"

#include <cstring>
#include <string_view>

namespace orvale {

namespace {

// strerror_r comes in two flavours; overloads pick whichever the C library declares.
[[maybe_unused]] std::string_view message_from(int result, const char* buffer) {
  return result == 0 ? std::string_view(buffer) : std::string_view();
}
// This flavour may return text stored outside the buffer, so only the returned pointer is read.
[[maybe_unused]] std::string_view message_from(const char* result, const char*) {
  return result ? std::string_view(result) : std::string_view();
}

}  // namespace

std::string os_error_text(int code) {
  char buffer[256] = {};
  std::string_view message = message_from(strerror_r(code, buffer, sizeof buffer), buffer);
  while (!message.empty()) {
    char last = message.back();
    if (last == ' ' || last == '\t' || last == '\n' || last == '\r' || last == '\f' || last == '\v') {
      message.remove_suffix(1);
    } else {
      break;
    }
  }
  std::string text;
  // A failed lookup and a message of nothing but white space both end here, so the text never
  // starts with an empty message.
  if (message.empty()) {
    text = "Unknown error " + std::to_string(code);
  } else {
    text.assign(message);
  }
  text += " (os error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

}  // namespace orvale
