#include "core/unicode_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnicodeCase, FullLowerCaseMapping) {
  struct case_row {
    std::string text;
    std::string lower;
  };
  const case_row rows[] = {
      {"", ""},
      {"ABC xyz 019 /\\.", "abc xyz 019 /\\."},
      {"ÀÉÎ", "àéî"},
      {"ΣΑΣ", "σας"},           // final sigma at the end of a word
      {"ΣΑΣΑ", "σασα"},
      {"ΑΣ Β", "ας β"},
      {"Σ", "σ"},               // a lone capital sigma is no word ending
      {"İ", "i\xCC\x87"},       // one code point becomes two
      {"ẞ", "ß"},
      {"ǅ", "ǆ"},               // title-case digraph
      {"ＡＢＣ", "ａｂｃ"},    // full-width letters
      {"ПЕСНЯ", "песня"},
      {"歌曲", "歌曲"},
      {"A\xFF" "B", "a\xEF\xBF\xBD" "b"},  // ill-formed input comes back as U+FFFD
  };
  for (const auto& row : rows) {
    EXPECT_EQ(orvale::to_lower_full(row.text), row.lower) << row.text;
  }
}

}  // namespace
