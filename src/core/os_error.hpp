// Operating-system error texts, in the one form the page is shown:
// "{system message} (os error {errno})", the message with trailing white space removed and the
// code as a signed decimal number.
#pragma once

#include <string>

#include "core/result.hpp"

namespace orvale {

// The text for `code` (an errno value).
std::string os_error_text(int code);

// The same text as an error value.
inline error os_error(int code) { return error{os_error_text(code)}; }

}  // namespace orvale
