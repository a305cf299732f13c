// Unicode text rules shared by the commands: trimming the White_Space set, UTF-8 validation,
// the lossy turn of arbitrary bytes (file names from disk) into UTF-8 text, and ASCII names
// compared without case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvale {

// True for the code points of the Unicode White_Space property and nothing else:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000. (U+FEFF and U+200B are not white space.)
bool is_white_space(char32_t code_point) noexcept;

// `text` (UTF-8) without White_Space code points at either end. Bytes that are not valid UTF-8
// count as non-white and stop the trim. The result views `text`.
std::string_view trim_white_space(std::string_view text) noexcept;

// True when `bytes` are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// `bytes` as UTF-8 text: every maximal ill-formed subsequence becomes one U+FFFD, valid parts
// stay as they are.
std::string lossy_utf8(std::string_view bytes);

// True when `a` and `b` are equal with ASCII letters compared without case; every other byte
// (also of UTF-8 text) must be the same. For file extensions and other ASCII names.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace orvale
