// Whole-text Unicode case mapping (ICU), for comparisons that must be blind to letter case in
// every script.
#pragma once

#include <string>
#include <string_view>

namespace orvale {

// `text` (UTF-8) lower-cased by the full Unicode lower-case mapping, as whole-text lower-casing
// does it: context-sensitive where Unicode says so (a capital sigma ending a word becomes the
// final sigma) and independent of any locale. Ill-formed UTF-8 comes back as U+FFFD.
std::string to_lower_full(std::string_view text);

}  // namespace orvale
