// Whole-text lower-casing on Windows: the system's linguistic lower-casing (LCMapStringEx with
// LCMAP_LINGUISTIC_CASING), independent of the user's locale.
#include "core/unicode_case.hpp"

#include <windows.h>

#include "core/windows/wide.hpp"

namespace orvale {

std::string to_lower_full(std::string_view text) {
  std::string out;
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {  // the common case needs no round trip through UTF-16
    out.assign(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  const std::wstring wide = windows::widen(text);
  const DWORD flags = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
  const int size = static_cast<int>(wide.size());
  const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, wide.data(), size, nullptr, 0, nullptr, nullptr, 0);
  std::wstring lower(static_cast<std::size_t>(length), L'\0');
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, wide.data(), size, lower.data(), length, nullptr, nullptr, 0);
  return windows::narrow(lower).value_or(std::string());
}

}  // namespace orvale
