/*
 * Lower-cases UTF-8 text, handling pure ASCII byte by byte and sending everything else through
 * ICU's UTF-16 strings.
 */
#include "core/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace orvale {

std::string to_lower_full(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  std::string out;
  if (ascii) {  // the common case needs no round trip through UTF-16
    out.assign(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result the same on every machine; Turkish rules, for instance, would
  // turn "I" into a dotless i.
  wide.toLower(icu::Locale::getRoot());
  wide.toUTF8String(out);
  return out;
}

}  // namespace orvale
