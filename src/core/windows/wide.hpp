// UTF-8 and the UTF-16 of the Windows API.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvale::windows {

// `text` as UTF-16; ill-formed UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view text);
// `text` as UTF-8; nullopt when it is not valid UTF-16 (a lone surrogate).
std::optional<std::string> narrow(std::wstring_view text);

}  // namespace orvale::windows

namespace orvale::windows {

// `text` as UTF-8, a lone surrogate written as U+FFFD.
std::string narrow_lossy(std::wstring_view text);

}  // namespace orvale::windows
