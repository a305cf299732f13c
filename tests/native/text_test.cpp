#include "core/text.hpp"

#include <gtest/gtest.h>

namespace orvale {
namespace {

TEST(Text, WhiteSpaceIsExactlyTheUnicodeSet) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                            0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  const char32_t not_white[] = {0x08,   0x0E,   0x1F,   0x21,   0x84,   0x86,   0x9F, 0x180E,
                                0x1FFF, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x3001, 0x0};
  for (char32_t c : not_white) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Text, AsciiIequalsFoldsAsciiLettersOnly) {
  struct row {
    std::string_view a, b;
    bool equal;
  };
  const row rows[] = {
      {"mp3", "mp3", true},
      {"MP3", "mp3", true},
      {"FlAc", "fLaC", true},
      {"", "", true},
      {"mp3", "mp4", false},
      {"mp3", "mp3 ", false},
      {"mp", "mp3", false},
      // Only A-Z fold: the neighbours of the letters and non-ASCII bytes stay as they are.
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false},
      {"\xC3\x89", "\xC3\x89", true},
  };
  for (const auto& [a, b, equal] : rows) {
    EXPECT_EQ(ascii_iequals(a, b), equal) << a << " / " << b;
    EXPECT_EQ(ascii_iequals(b, a), equal) << b << " / " << a;
  }
}

TEST(Text, TrimRemovesWhiteSpaceAtBothEndsOnly) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"a", "a"},
      {" a b ", "a b"},
      {"\t\n\v\f\r a \r\n", "a"},
      {"\u00a0\u3000歌曲\u2028\u2029", "歌曲"},
      {"\u0085x\u0085", "x"},
      {"\u1680\u202f\u205fx", "x"},
      {"\ufeffx ", "\ufeffx"},               // BOM is no white space
      {" \u200bx\u200b ", "\u200bx\u200b"},  // nor is the zero-width space
      {"a\u00a0\u00a0b", "a\u00a0\u00a0b"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(Text, TrimStopsAtBytesThatAreNoUtf8) {
  EXPECT_EQ(trim_white_space(" \xff "), "\xff");
  EXPECT_EQ(trim_white_space("\xc2 "), "\xc2");  // a cut-off sequence is not white space
  EXPECT_EQ(trim_white_space(std::string_view("\0 ", 2)), std::string_view("\0", 1));
}

TEST(Text, Utf8Validation) {
  struct {
    std::string_view bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\u00e9\u6b4c\U0001F3B5", true},
      {"\xed\x9f\xbf", true},       // U+D7FF
      {"\xee\x80\x80", true},       // U+E000
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xc0\xaf", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\x80", false},
      {"\xe6\xad", false},  // cut off
      {"a\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Text, LossyReplacesEachMaximalBadSubpartOnce) {
  const std::string r = "\xef\xbf\xbd";
  struct {
    std::string_view bytes;
    std::string text;
  } cases[] = {
      {"ok", "ok"},
      {"a\xffz", "a" + r + "z"},
      {"\xe6\xad"
       "z",
       r + "z"},  // one truncated sequence: one replacement
      {"\xe6\xad", r},
      {"\xff\xfe", r + r},          // two invalid bytes: two replacements
      {"\xed\xa0\x80", r + r + r},  // a surrogate: each byte on its own
      {"\xf0\x9f\x8e", r},          // truncated 4-byte sequence
      {"\xf0\x9f\x8e\xb5", "\U0001F3B5"},
      {"\xc2"
       "\xc2\xa0",
       r + "\u00a0"},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace orvale
