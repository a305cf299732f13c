// Our CSV reader for the import workspace templates.
//
// The form it accepts: UTF-8 text, a byte-order mark at the very start skipped; fields separated
// by ","; a field that starts with a double quote is quoted and then holds commas and line breaks,
// "" standing for one quote; records end at CR LF, LF or a lone CR; empty lines form no record;
// the first record is the header row and every later record must have as many fields; headers and
// fields are trimmed of Unicode White_Space after their quotes are removed; every record must be
// valid UTF-8.
//
// Numbering in the reader's messages: the header row is record 0, the records after it 1, 2, ...
// (a refused record takes its number like any other). A record's line (from 1, empty lines
// included) and byte (from 0, the byte-order mark included) are those of its first byte in the file.
//
// The file is read as a stream, one record at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.hpp"

namespace orvale::csv {

// Where a record starts.
struct position {
  std::uint64_t record = 0;
  std::uint64_t line = 1;
  std::uint64_t byte = 0;
};

// Where the bytes come from: a file, or in tests a source that fails on cue.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Up to `out.size()` bytes; 0 at the end; the system's error text when the read fails.
  virtual result<std::size_t> read(std::span<char> out) = 0;
};

// Opens `path` for reading only (others may read, write and delete it meanwhile). Fails with the
// system's error text.
result<std::unique_ptr<byte_source>> open_file(const std::string& path);

// The header row. `fields` are the trimmed texts; when the row is not valid UTF-8 they are the raw
// (still trimmed) bytes and `valid_utf8` is false.
struct header_row {
  std::vector<std::string> fields;
  bool valid_utf8 = true;
  position pos;
};

// One record after the header row: its trimmed fields (valid UTF-8) and where it starts.
struct record {
  std::vector<std::string> fields;
  position pos;
};

// A record that the reader refused, with the reader's message. After a failed read of the file
// (`read_failed`), the message is the system's error text and the next call reports the end.
struct refusal {
  std::string message;
  bool read_failed = false;
};

struct end_of_file {};

using read_outcome = std::variant<record, refusal, end_of_file>;

class reader {
 public:
  explicit reader(std::unique_ptr<byte_source> source);
  ~reader();
  reader(reader&&) noexcept;
  reader& operator=(reader&&) noexcept;

  // Reads the header row; call it once, before `next`. An empty file gives a header row without
  // fields (and then no records). Fails with the system's error text when reading the file fails.
  result<header_row> read_header();

  // The next record, a refusal of that one record, or the end of the file.
  read_outcome next();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// One column of a row type.
struct column {
  std::string_view name;
  bool required = false;
};

// A row type: its columns in order and its description for the positional fill's message
// ("struct ImportSongRow with 5 elements").
struct row_schema {
  std::span<const column> columns;
  std::string_view description;
};

// The texts of `schema`'s columns, in column order, filled from `rec`:
// - by the header texts when the header row is valid UTF-8: a header equal to a column's name
//   takes the field beside it; a column named twice refuses the record ("duplicate field `{}`");
//   other headers are passed over; then the first required column that no header named refuses it
//   ("missing field `{}`"); an optional column that no header named is the empty text;
// - by position otherwise: the first fields in column order, the rest passed over; an optional
//   column without a field is the empty text, a required one refuses the record
//   ("invalid length {position}, expected {description}").
// A refusal is the reader's whole message ("CSV deserialize error: record ...").
result<std::vector<std::string>> fill_row(const row_schema& schema, const header_row& header, const record& rec);

}  // namespace orvale::csv
