/*
 * Feeds literal texts to the JSON functions and compares results and error messages word for word.
 * split_object cuts an object into decoded keys and raw value texts; decode_string and
 * decode_byte_array read such raw values, while append_byte_array, quote and to_text write JSON.
 * Error positions are part of the expected messages, so a change in how bytes are counted fails
 * here too. The large array case joins both directions: written, wrapped in an object, split and
 * decoded again.
 */
#include "core/json_bytes.hpp"

#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvale::json {
namespace {

// Values come back as slices of the input: blanks inside the array stay, blanks around it go. The
// "]" within a text must not close the array, nor the escaped quote end the text before its brace.
TEST(JsonBytes, SplitObjectKeepsMembersInOrderWithRawValues) {
  auto members = split_object(R"( {"b":1, "a" : [1, {"x":"]"}] ,"c":"t\"}","d":null,"e":-1.5e3} )");
  ASSERT_TRUE(members) << members.error_text();
  ASSERT_EQ(members->size(), 5u);
  EXPECT_EQ((*members)[0].key, "b");
  EXPECT_EQ((*members)[0].value, "1");
  EXPECT_EQ((*members)[1].key, "a");
  EXPECT_EQ((*members)[1].value, R"([1, {"x":"]"}])");
  EXPECT_EQ((*members)[2].value, R"("t\"}")");
  EXPECT_EQ((*members)[3].value, "null");
  EXPECT_EQ((*members)[4].value, "-1.5e3");
}

TEST(JsonBytes, SplitObjectLeavesANumbersRangeToItsReader) {
  // The split reads the grammar only: a number no double holds is one whole value here, and the
  // arguments' reader refuses it by name when a command reads it; a byte array refuses it as no byte.
  std::string long_integer(400, '9');
  // Read as doubles, "a" is about the largest finite one, "b" would round to zero and the 400
  // nines would overflow, so equal text shows that no conversion took place.
  std::string text = R"({"a":1.7976931348623157e308,"b":1e-400,"c":)" + long_integer + R"(,"bytes":[1e2125,-0,1e2]})";
  auto members = split_object(text);
  ASSERT_TRUE(members) << members.error_text();
  ASSERT_EQ(members->size(), 4u);
  EXPECT_EQ((*members)[0].value, "1.7976931348623157e308");
  EXPECT_EQ((*members)[1].value, "1e-400");
  EXPECT_EQ((*members)[2].value, long_integer);
  EXPECT_EQ((*members)[3].value, "[1e2125,-0,1e2]");
  EXPECT_FALSE(decode_byte_array((*members)[3].value));
}

TEST(JsonBytes, SplitObjectDecodesEscapedKeys) {
  auto members = split_object(R"({"file\u004eame":"x","\ud83c\udfb5":1})");
  ASSERT_TRUE(members);
  EXPECT_EQ((*members)[0].key, "fileName");
  EXPECT_EQ((*members)[1].key, "\U0001F3B5");
}

// Positions count bytes from zero. In {"a":01} the 0 at byte 5 is already a whole number, so the 1
// at byte 6 stands where a comma or brace belongs. A bad number is reported at its start, an
// unterminated text at the input's end: byte 11 of 11 bytes.
TEST(JsonBytes, SplitObjectRefusesWhatIsNoWellFormedObject) {
  struct {
    std::string_view text;
    const char* error;
  } cases[] = {
      {"", "expected a JSON object, found nothing"},
      {"  ", "expected a JSON object, found nothing"},
      {"[]", "expected a JSON object, found an array"},
      {"\"x\"", "expected a JSON object, found the text \"x\""},
      {"12", "expected a JSON object, found the number 12"},
      {"{", "expected a key at byte 1"},
      {"{\"a\"}", "expected ':' at byte 4"},
      {"{\"a\":}", "unexpected character at byte 5"},
      {"{\"a\":1,}", "expected a key at byte 7"},
      {"{\"a\":1}{", "trailing characters at byte 7"},
      {"{\"a\":01}", "expected ',' or '}' at byte 6"},
      {"{\"a\":1.}", "bad number at byte 5"},
      {"{\"a\":-}", "bad number at byte 5"},
      {"{\"a\":tru}", "unexpected character at byte 5"},
      {"{\"a\":\"\x01\"}", "control character in text at byte 6"},
      {"{\"a\":\"\\x\"}", "bad escape at byte 6"},
      {"{\"a\":\"\\u12\"}", "bad \\u escape at byte 6"},
      {"{\"a\":[1,2}", "expected ',' or ']' at byte 9"},
      {"{\"a\":\"open}", "unterminated text at byte 11"},
      {"{'a':1}", "expected a key at byte 1"},
  };
  for (const auto& c : cases) {
    auto r = split_object(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error_text(), c.error) << c.text;
  }
}

TEST(JsonBytes, DeepNestingIsRefusedNotOverflowed) {
  // 100000 open brackets would exhaust the stack of a reader that recurses once per level without
  // a limit; an error has to come back instead.
  std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto r = split_object(deep);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error_text().find("too deeply nested"), std::string::npos);
}

TEST(JsonBytes, DecodeStringHandlesEveryEscape) {
  struct {
    std::string_view raw;
    std::string text;
  } cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u6B4C")", "A\u00e9\u6b4c"},
      {R"("\ud83c\udfb5")", "\U0001F3B5"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"\xe6\xad\x8c\"", "\xe6\xad\x8c"},
  };
  for (const auto& c : cases) {
    auto r = decode_string(c.raw);
    ASSERT_TRUE(r) << c.raw << " " << r.error_text();
    EXPECT_EQ(r.value(), c.text) << c.raw;
  }
  // Refused are half surrogate pairs, a high half followed by something other than a low one, a
  // byte that is no UTF-8, a surrogate encoded as UTF-8, unknown or short escapes, and a closing
  // quote that is itself escaped.
  for (std::string_view bad : {R"("\ud83c")", R"("\udfb5")", R"("\ud83cx")", R"("\ud83c\u0041")", "\"\xff\"",
                               "\"\xed\xa0\x80\"", R"("\q")", R"("\u12")", "\"\\\""}) {
    EXPECT_FALSE(decode_string(bad)) << bad;
  }
}

// Blanks, tabs and line feeds may stand around elements and commas, and "[ ]" is as empty as "[]".
TEST(JsonBytes, ByteArraysDecodeAcceptingWhiteSpace) {
  struct {
    std::string_view raw;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"[]", {}}, {"[ ]", {}}, {"[0]", {0}}, {"[255,0,9]", {255, 0, 9}}, {"[ 1 ,\n2\t, 3 ]", {1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto r = decode_byte_array(c.raw);
    ASSERT_TRUE(r) << c.raw << " " << r.error_text();
    EXPECT_EQ(r.value(), c.bytes) << c.raw;
  }
}

// The spelling decides, not the value: 1.0, 1e2 and -0 are refused although they equal integers in
// range. The number is quoted as it was written, so 99999999999999999999, too large for 64 bits,
// appears unchanged. The last three inputs are no arrays and get a message without an index.
TEST(JsonBytes, ByteArrayElementsOutsideTheRangeNameIndexAndValue) {
  const std::string prefix = "expected a byte (an integer from 0 to 255) at index ";
  struct {
    std::string_view raw;
    std::string error;
  } cases[] = {
      {"[256]", prefix + "0, found the number 256"},
      {"[1,2555]", prefix + "1, found the number 2555"},
      {"[1,99999999999999999999]", prefix + "1, found the number 99999999999999999999"},
      {"[-1]", prefix + "0, found the number -1"},
      {"[-0]", prefix + "0, found the number -0"},
      {"[1.5]", prefix + "0, found the number 1.5"},
      {"[1.0]", prefix + "0, found the number 1.0"},
      {"[1e2]", prefix + "0, found the number 1e2"},
      {"[true]", prefix + "0, found the boolean true"},
      {"[null]", prefix + "0, found null"},
      {"[\"1\"]", prefix + "0, found the text \"1\""},
      {"[{}]", prefix + "0, found an object"},
      {"\"AAE=\"", "expected an array of bytes, found the text \"AAE=\""},
      {"{}", "expected an array of bytes, found an object"},
      {"7", "expected an array of bytes, found the number 7"},
  };
  for (const auto& c : cases) {
    auto r = decode_byte_array(c.raw);
    ASSERT_FALSE(r) << c.raw;
    EXPECT_EQ(r.error_text(), c.error) << c.raw;
  }
}

TEST(JsonBytes, EncodingRoundTripsEveryByteValue) {
  std::vector<std::uint8_t> all(256);
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  std::string text;
  append_byte_array(text, all);
  EXPECT_EQ(text, nlohmann::json(all).dump());
  EXPECT_EQ(decode_byte_array(text).value(), all);

  // Starting from "x" shows that the array is added behind the text already there.
  std::string empty = "x";
  append_byte_array(empty, {});
  EXPECT_EQ(empty, "x[]");
}

TEST(JsonBytes, LargeRandomArraysRoundTrip) {
  // A fixed seed gives the same 1,048,576 bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(1 << 20);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::string text;
  append_byte_array(text, bytes);
  auto decoded = decode_byte_array(text);
  ASSERT_TRUE(decoded) << decoded.error_text();
  EXPECT_EQ(decoded.value(), bytes);
  const std::string object = "{\"bytes\":" + text + "}";
  auto members = split_object(object);  // views into `object`
  ASSERT_TRUE(members) << members.error_text();
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ((*members)[0].key, "bytes");
  EXPECT_EQ((*members)[0].value.size(), text.size());
  EXPECT_EQ(decode_byte_array((*members)[0].value).value(), bytes);
}

TEST(JsonBytes, StringsAreEscapedAndBadUtf8Replaced) {
  EXPECT_EQ(quote("a\"b\\c\n\x01\x1f/歌"), "\"a\\\"b\\\\c\\n\\u0001\\u001f/歌\"");
  EXPECT_EQ(quote("bad\xff"), "\"bad\xef\xbf\xbd\"");
  // The length is given because a view made from the bare literal would stop at the NUL and be
  // empty.
  EXPECT_EQ(quote(std::string_view("\0", 1)), "\"\\u0000\"");
}

// Without bytes the JSON passes unchanged, so it need not be an object. An empty vector still adds
// "bytes":[], and the comma appears only after an existing member. In "{ } " the inner blank stays
// and the trailing one goes.
TEST(JsonBytes, RepliesGetTheirBytesAppendedLast) {
  struct {
    payload p;
    std::string text;
  } cases[] = {
      {{"\"pong\"", std::nullopt}, "\"pong\""},
      {{"{\"fileName\":\"a\"}", std::vector<std::uint8_t>{1, 2}}, "{\"fileName\":\"a\",\"bytes\":[1,2]}"},
      {{"{}", std::vector<std::uint8_t>{}}, "{\"bytes\":[]}"},
      {{"{ } ", std::vector<std::uint8_t>{0}}, "{ \"bytes\":[0]}"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_text(c.p), c.text);
}

TEST(JsonBytes, DescribeNamesTheKindOfValue) {
  EXPECT_EQ(describe("null"), "null");
  EXPECT_EQ(describe("false"), "the boolean false");
  EXPECT_EQ(describe("[1]"), "an array");
  EXPECT_EQ(describe("-2.5"), "the number -2.5");
  EXPECT_EQ(describe(R"("a\nb")"), "the text \"a\\nb\"");
  std::string long_text = "\"" + std::string(100, 'x') + "\"";
  // Of the 100 characters 57 are kept, which with the three dots makes 60.
  EXPECT_EQ(describe(long_text), "the text \"" + std::string(57, 'x') + "...\"");
}

}  // namespace
}  // namespace orvale::json
