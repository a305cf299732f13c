/*
 * Checks CSV reading from raw bytes to the texts that fill a row type. Bytes reach a csv::reader
 * from a temporary file or from an in-memory source that controls read sizes and failures. Each
 * reader test calls read_header before next, then compares the header and the records or refusals,
 * flattened to strings that carry record, line and byte numbers. The last tests bypass the reader
 * and hand made-up headers and records to csv::fill_row.
 */
#include "core/csv.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace orvale;
namespace fsys = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
class CsvFiles : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X characters inside the string it is given, so the pattern must be a
  // writable local and dir_ can take its value only afterwards.
  void SetUp() override {
    std::string pattern = (fsys::temp_directory_path() / "orvale-csv-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // The error_code overload reports a failed removal through its argument instead of throwing out
  // of the teardown.
  void TearDown() override {
    std::error_code ignored;
    fsys::remove_all(dir_, ignored);
  }

  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // path is returned for reading. Binary mode keeps line ends as given, which the expected byte
  // positions depend on. A repeated name overwrites the earlier file.
  std::string write(const std::string& bytes, const std::string& name = "t.csv") {
    fsys::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Each call rewrites the same t.csv, so the table loops let one reader go out of scope before
  // they open the next.
  csv::reader open(const std::string& bytes) {
    auto source = csv::open_file(write(bytes));
    EXPECT_TRUE(source.ok());
    return csv::reader(std::move(*source));
  }

  fsys::path dir_;
};

// Serves given bytes in pieces of a fixed size, then optionally fails with a text.
class piecewise_source final : public csv::byte_source {
 public:
  // A small piece forces line ends, the byte-order mark and multi-byte characters to be split
  // between reads. It must be at least 1, since a read of 0 bytes means the end.
  piecewise_source(std::string bytes, std::size_t piece, std::optional<std::string> failure = {})
      : bytes_(std::move(bytes)), piece_(piece), failure_(std::move(failure)) {}

  // All bytes are served before the failure shows: 10 bytes in pieces of 4 give 4, 4, 2, then the
  // error, or 0 if no failure was set. Further calls repeat that last answer.
  result<std::size_t> read(std::span<char> out) override {
    if (at_ == bytes_.size()) {
      if (failure_) return make_error(*failure_);
      return std::size_t{0};
    }
    std::size_t n = std::min({piece_, out.size(), bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, out.data());
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::optional<std::string> failure_;
  // Count of bytes already served; it never passes bytes_.size(), so the subtraction in read
  // cannot wrap around.
  std::size_t at_ = 0;
};

// Everything a reader gives after its header row, as texts: "a|b @r,l,b" for a record and
// "!message" for a refusal.
std::vector<std::string> drain(csv::reader& reader) {
  std::vector<std::string> out;
  // The bound turns a reader that never reaches its end into a test failure instead of a hang.
  // Refusals use up rounds too, so a case must stay below 1000 outcomes.
  for (int guard = 0; guard < 1000; ++guard) {
    csv::read_outcome outcome = reader.next();
    if (std::holds_alternative<csv::end_of_file>(outcome)) return out;
    if (auto* r = std::get_if<csv::refusal>(&outcome)) {
      out.push_back("!" + r->message);
      // A refusal does not end the loop, because later records must still come out with the right
      // numbers.
      continue;
    }
    const auto& rec = std::get<csv::record>(outcome);
    std::string text;
    for (std::size_t i = 0; i < rec.fields.size(); ++i) {
      if (i) text += "|";
      text += rec.fields[i];
    }
    text +=
        " @" + std::to_string(rec.pos.record) + "," + std::to_string(rec.pos.line) + "," + std::to_string(rec.pos.byte);
    out.push_back(text);
  }
  ADD_FAILURE() << "reader never reported the end";
  return out;
}

// No fields and a single empty field both give an empty text, so a comparison through this
// function cannot tell them apart.
std::string joined(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "|" : "") + fields[i];
  return text;
}

// One row of a reader table: header is what joined gives for the header row, and records is what
// drain gives for the rest.
struct form_case {
  const char* name;
  std::string bytes;
  std::string header;
  std::vector<std::string> records;
};

// Records count from 1 without the header row, lines count from 1 with it, and bytes count from 0
// at the start of the input. With a byte-order mark, "a,b" and CR LF come first, so record 1
// starts at byte 3 + 5 = 8.
TEST_F(CsvFiles, AcceptsTheTemplateForm) {
  const std::string bom = "\xEF\xBB\xBF";
  // Some literals are split after a hex escape because a following "b" would be read as another
  // hex digit. The white space case computes its second byte offset from the length of its header
  // line.
  const std::vector<form_case> cases = {
      {"header only with byte-order mark", bom + "a,b\r\n", "a|b", {}},
      {"empty file", "", "", {}},
      {"byte-order mark alone", bom, "", {}},
      {"CR LF", "a,b\r\n1,2\r\n3,4\r\n", "a|b", {"1|2 @1,2,5", "3|4 @2,3,10"}},
      {"LF", "a,b\n1,2\n3,4", "a|b", {"1|2 @1,2,4", "3|4 @2,3,8"}},
      {"lone CR", "a,b\r1,2\r3,4\r", "a|b", {"1|2 @1,2,4", "3|4 @2,3,8"}},
      {"byte-order mark counts in bytes", bom + "a,b\r\n1,2\r\n", "a|b", {"1|2 @1,2,8"}},
      {"empty lines skipped but counted as lines",
       "a,b\n\n\r\n1,2\r\n\r\r\n3,4\n\n",
       "a|b",
       {"1|2 @1,4,7", "3|4 @2,7,15"}},
      {"empty lines before the header row", "\n\na\nx\n", "a", {"x @1,4,4"}},
      {"quoted fields hold separators and line breaks",
       "a,b\r\n\"x,\r\ny\",\"say \"\"hi\"\"\"\r\n2,3\r\n",
       "a|b",
       {"x,\r\ny|say \"hi\" @1,2,5", "2|3 @2,4,27"}},
      {"a lone CR inside quotes is a line too", "a\n\"x\ry\"\nz\n", "a", {"x\ry @1,2,2", "z @2,4,8"}},
      {"LF then CR is two line ends", "a\n\r1\n", "a", {"1 @1,3,3"}},
      {"a quoted empty field is no empty line", "a\n\"\"\nb\n", "a", {" @1,2,2", "b @2,3,5"}},
      {"text after a closing quote joins the field", "a\n\"ab\"cd\n", "a", {"abcd @1,2,2"}},
      {"a quote inside an unquoted field is text", "a\nab\"c\n", "a", {"ab\"c @1,2,2"}},
      {"an unclosed quote runs to the end", "a,b\n1,\"x\ny", "a|b", {"1|x\ny @1,2,4"}},
      {"empty fields", "a,b,c\n,,\n\"\",x,\n", "a|b|c", {"|| @1,2,6", "|x| @2,3,9"}},
      {"Unicode white space trimmed after quotes",
       " a\t,\xE3\x80\x80"
       "b\xC2\xA0\n\" \xE3\x80\x80x \",\xE2\x80\x83y\n",
       "a|b",
       {"x|y @1,2," + std::to_string(std::string(" a\t,\xE3\x80\x80"
                                                 "b\xC2\xA0\n")
                                         .size())}},
      {"zero-width space is no white space", "a\n\xE2\x80\x8Bx\n", "a", {"\xE2\x80\x8Bx @1,2,2"}},
      {"a line of spaces is a record", "a\n   \nb\n", "a", {" @1,2,2", "b @2,3,6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case must give the same result whether bytes arrive singly, in pairs or all at once. A
    // source can be read only once, so each size gets a new one.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
      SCOPED_TRACE("piece " + std::to_string(piece));
      csv::reader reader(std::make_unique<piecewise_source>(c.bytes, piece));
      auto header = reader.read_header();
      ASSERT_TRUE(header.ok());
      EXPECT_EQ(joined(header->fields), c.header);
      EXPECT_TRUE(header->valid_utf8);
      EXPECT_EQ(drain(reader), c.records);
    }
    // And the same through a real file.
    csv::reader reader = open(c.bytes);
    ASSERT_TRUE(reader.read_header().ok());
    EXPECT_EQ(drain(reader), c.records);
  }
}

// A refused record still uses up its number and does not change the expected field count: after
// "1,2,3" is refused under two columns, "4,5" is accepted as record 2.
TEST_F(CsvFiles, RefusesRecordsWithTheirNumbers) {
  // In encoding refusals, fields count from 0 and "byte" is where the record starts, while "near
  // byte index" counts the valid bytes of the trimmed field. Two spaces, a three-byte character
  // and \xFF therefore give index 3, not 5.
  const std::vector<form_case> cases = {
      {"one field more",
       "a,b\r\n1,2,3\r\n4,5\r\n",
       "a|b",
       {"!CSV error: record 1 (line: 2, byte: 5): found record with 3 fields, but the previous "
        "record has 2 fields",
        "4|5 @2,3,12"}},
      {"a line of spaces against two columns",
       "a,b\n1,2\n  \n3,4\n",
       "a|b",
       {"1|2 @1,2,4",
        "!CSV error: record 2 (line: 3, byte: 8): found record with 1 fields, but the previous "
        "record has 2 fields",
        "3|4 @3,4,11"}},
      {"the count is checked before the encoding",
       "a,b\n\xFF\n",
       "a|b",
       {"!CSV error: record 1 (line: 2, byte: 4): found record with 1 fields, but the previous "
        "record has 2 fields"}},
      {"invalid UTF-8 in the second field",
       "a,b\nok,x\xE4\xB8\n",
       "a|b",
       {"!CSV parse error: record 1 (line 2, field: 1, byte: 4): invalid utf-8: invalid UTF-8 in "
        "field 1 near byte index 1"}},
      {"valid prefix counted after the leading trim",
       "a\n  \xE6\xAD\x8C\xFF\n",
       "a",
       {"!CSV parse error: record 1 (line 2, field: 0, byte: 2): invalid utf-8: invalid UTF-8 in "
        "field 0 near byte index 3"}},
      {"surrogates and overlongs are invalid",
       "a,b\n\xED\xA0\x80,x\nx,\xC0\xAF\n",
       "a|b",
       {"!CSV parse error: record 1 (line 2, field: 0, byte: 4): invalid utf-8: invalid UTF-8 in "
        "field 0 near byte index 0",
        "!CSV parse error: record 2 (line 3, field: 1, byte: 10): invalid utf-8: invalid UTF-8 in "
        "field 1 near byte index 0"}},
      {"an empty line shifts the line, not the record",
       "a\n\n\n1,2\nok\n",
       "a",
       {"!CSV error: record 1 (line: 4, byte: 4): found record with 2 fields, but the previous "
        "record has 1 fields",
        "ok @2,5,8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    csv::reader reader = open(c.bytes);
    auto header = reader.read_header();
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(joined(header->fields), c.header);
    EXPECT_EQ(drain(reader), c.records);
  }
}

// An undecodable header is no error, unlike an undecodable record. Its bytes are kept and
// valid_utf8 turns false, which makes fill_row match by position. The header line is 11 bytes
// long, so the record starts at byte 11.
TEST_F(CsvFiles, HeaderRowThatIsNotUtf8) {
  // "歌曲名" in a legacy Chinese code page: read, trimmed, but marked.
  csv::reader reader = open(" \xB8\xE8\xC7\xFA\xC3\xFB ,b\nx,y\n");
  auto header = reader.read_header();
  ASSERT_TRUE(header.ok());
  EXPECT_FALSE(header->valid_utf8);
  ASSERT_EQ(header->fields.size(), 2u);
  EXPECT_EQ(header->fields[0], "\xB8\xE8\xC7\xFA\xC3\xFB");
  EXPECT_EQ(drain(reader), (std::vector<std::string>{"x|y @1,2,11"}));
}

// The folder exists and only the file is absent, so the failure comes from opening that file.
TEST_F(CsvFiles, OpenFailsWithTheSystemText) {
  auto missing = csv::open_file((dir_ / "absent.csv").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error_text(), "No such file or directory (os error 2)");
}

// Pieces of 4 deliver the header, then "1,2", then the unfinished "3,". The failure replaces that
// partial record instead of letting it pass as one with an empty last field. The second call after
// it checks that the end is lasting.
TEST(CsvReadFailure, RefusesTheRecordThenEnds) {
  csv::reader reader(std::make_unique<piecewise_source>("a,b\n1,2\n3,", 4, "Input/output error (os error 5)"));
  ASSERT_TRUE(reader.read_header().ok());
  auto first = reader.next();
  ASSERT_TRUE(std::holds_alternative<csv::record>(first));
  auto second = reader.next();
  ASSERT_TRUE(std::holds_alternative<csv::refusal>(second));
  EXPECT_EQ(std::get<csv::refusal>(second).message, "Input/output error (os error 5)");
  EXPECT_TRUE(std::get<csv::refusal>(second).read_failed);
  EXPECT_TRUE(std::holds_alternative<csv::end_of_file>(reader.next()));
  EXPECT_TRUE(std::holds_alternative<csv::end_of_file>(reader.next()));
}

// A failure inside the header row is reported by read_header itself, and next then gives the end
// without repeating the error.
TEST(CsvReadFailure, InTheHeaderRow) {
  csv::reader reader(std::make_unique<piecewise_source>("a,", 1, "Input/output error (os error 5)"));
  auto header = reader.read_header();
  ASSERT_FALSE(header.ok());
  EXPECT_EQ(header.error_text(), "Input/output error (os error 5)");
  EXPECT_TRUE(std::holds_alternative<csv::end_of_file>(reader.next()));
}

// ---- filling a row type from a record ----

constexpr std::array<csv::column, 4> song_like{{
    {"名", true},
    {"歌手", true},
    {"专辑", false},
    {"文件", true},
}};
// The flag in each column tells whether it is required; here only the third may be absent. The
// text is quoted in refusals when columns are matched by position.
const csv::row_schema schema{song_like, "struct Row with 4 elements"};

// Passing false for valid makes fill_row ignore the header texts and go by position.
csv::header_row header_of(std::vector<std::string> fields, bool valid = true) {
  return csv::header_row{std::move(fields), valid, {}};
}

// The fixed position 3, 5, 40 is what the refusal texts below must repeat.
csv::record record_of(std::vector<std::string> fields) {
  return csv::record{std::move(fields), csv::position{3, 5, 40}};
}

// Results follow the schema's order, not the header's: values d, 7, b, a under a shuffled header
// become "a|b||d", with the unknown column dropped and the absent optional one empty. By position,
// the reported length is the index of the first missing required column, not the number of fields:
// two fields still give 3, because the optional third column is filled with an empty text first.
TEST(CsvFillRow, ByHeaderTexts) {
  struct fill_case {
    const char* name;
    std::vector<std::string> header;
    bool valid;
    std::vector<std::string> fields;
    std::string expected;  // joined texts, or "!" + the refusal's message
  };
  const std::string at = "!CSV deserialize error: record 3 (line: 5, byte: 40): ";
  const std::vector<fill_case> cases = {
      {"in order", {"名", "歌手", "专辑", "文件"}, true, {"a", "b", "c", "d"}, "a|b|c|d"},
      {"any order, others passed over", {"文件", "音轨号", "歌手", "名"}, true, {"d", "7", "b", "a"}, "a|b||d"},
      {"missing required column names the first one in column order",
       {"专辑", "名"},
       true,
       {"c", "a"},
       at + "missing field `歌手`"},
      {"duplicate column refused before a missing one",
       {"名", "名", "专辑"},
       true,
       {"a", "b", "c"},
       at + "duplicate field `名`"},
      {"header texts compared exactly", {"名 ", "歌手", "文件"}, true, {"a", "b", "d"}, at + "missing field `名`"},
      {"by position when the header row is not UTF-8",
       {"\xFF", "x", "y", "z", "w"},
       false,
       {"a", "b", "c", "d", "e"},
       "a|b|c|d"},
      {"by position: missing required column",
       {"\xFF", "x", "y"},
       false,
       {"a", "b", "c"},
       at + "invalid length 3, expected struct Row with 4 elements"},
      {"by position: missing optional column before a required one",
       {"\xFF", "x"},
       false,
       {"a", "b"},
       at + "invalid length 3, expected struct Row with 4 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto texts = csv::fill_row(schema, header_of(c.header, c.valid), record_of(c.fields));
    // Success and refusal are folded into one string, so a single expected text also checks which
    // of the two happened.
    EXPECT_EQ(texts.ok() ? joined(*texts) : "!" + texts.error_text(), c.expected);
  }
}

// With no required column after the first, one field is enough and both missing columns become
// empty texts.
TEST(CsvFillRow, ByPositionOptionalTailBecomesEmpty) {
  constexpr std::array<csv::column, 3> cols{{{"a", true}, {"b", false}, {"c", false}}};
  const csv::row_schema short_schema{cols, "struct S with 3 elements"};
  auto texts = csv::fill_row(short_schema, header_of({"\xFF"}, false), record_of({"x"}));
  ASSERT_TRUE(texts.ok());
  EXPECT_EQ(*texts, (std::vector<std::string>{"x", "", ""}));
}

}  // namespace
