#include "core/unicode_case.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform.hpp"

namespace {

TEST(UnicodeCase, FullLowerCaseMapping) {
  // `system_lower`: where the Windows build's system lower-casing gives another text (it has
  // no word-final sigma and maps the dotted capital I to a plain i).
  struct case_row {
    std::string text;
    std::string lower;
    std::optional<std::string> system_lower = std::nullopt;
  };
  const case_row rows[] = {
      {"", ""},
      {"ABC xyz 019 /\\.", "abc xyz 019 /\\."},
      {"ÀÉÎ", "àéî"},
      {"ΣΑΣ", "σας", "σασ"},  // final sigma at the end of a word
      {"ΣΑΣΑ", "σασα"},
      {"ΑΣ Β", "ας β", "ασ β"},
      {"Σ", "σ"},               // a lone capital sigma is no word ending
      {"İ", "i\xCC\x87", "i"},  // one code point becomes two
      {"ẞ", "ß"},
      {"ǅ", "ǆ"},            // title-case digraph
      {"ＡＢＣ", "ａｂｃ"},  // full-width letters
      {"ПЕСНЯ", "песня"},
      {"歌曲", "歌曲"},
      {"A\xFF"
       "B",
       "a\xEF\xBF\xBD"
       "b"},  // ill-formed input comes back as U+FFFD
  };
  for (const auto& row : rows) {
    const std::string& expected = orvale::testing::windows_build && row.system_lower ? *row.system_lower : row.lower;
    EXPECT_EQ(orvale::to_lower_full(row.text), expected) << row.text;
  }
}

}  // namespace
