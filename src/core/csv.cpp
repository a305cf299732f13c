#include "core/csv.hpp"

#include <cstring>
#include <optional>
#include <utility>

#include "core/os_error.hpp"
#include "core/text.hpp"

namespace orvale::csv {

namespace {

constexpr std::size_t buffer_size = 64 * 1024;

// The number of bytes at the start of `bytes` that form valid UTF-8.
std::size_t valid_utf8_prefix(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = b(pos);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      ++pos;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return pos;
    }
    if (pos + length > bytes.size()) return pos;
    if (b(pos + 1) < low || b(pos + 1) > high) return pos;
    for (std::size_t i = 2; i < length; ++i) {
      if (b(pos + i) < 0x80 || b(pos + i) > 0xBF) return pos;
    }
    pos += length;
  }
  return pos;
}

std::string where(const position& pos) {
  return "record " + std::to_string(pos.record) + " (line: " + std::to_string(pos.line) +
         ", byte: " + std::to_string(pos.byte) + ")";
}

std::string deserialize_error(const position& pos, const std::string& detail) {
  return "CSV deserialize error: " + where(pos) + ": " + detail;
}

}  // namespace

// The reader's stream: a buffer over the source, the place of the next byte (byte offset and
// line), and what is known about the end.
struct reader::state {
  std::unique_ptr<byte_source> source;
  std::vector<char> buffer = std::vector<char>(buffer_size);
  std::size_t begin = 0;  // next unread byte in `buffer`
  std::size_t end = 0;    // one past the last byte read into `buffer`
  bool at_eof = false;
  std::optional<std::string> read_error;  // a failed read that was not yet reported
  bool finished = false;                  // every later call reports the end

  std::uint64_t byte = 0;  // offset of the next unread byte in the file
  std::uint64_t line = 1;  // line of the next unread byte
  bool after_cr = false;   // the byte consumed last was a CR (a following LF ends no new line)

  bool header_read = false;
  std::size_t field_count = 0;
  std::uint64_t next_record = 1;

  // Makes at least `n` bytes available unless the file ends first; false when a read failed.
  bool fill(std::size_t n) {
    while (end - begin < n && !at_eof) {
      if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
      }
      if (end == buffer.size()) buffer.resize(buffer.size() * 2);
      auto got = source->read(std::span<char>(buffer.data() + end, buffer.size() - end));
      if (!got) {
        read_error = got.error_text();
        return false;
      }
      if (*got == 0) {
        at_eof = true;
      } else {
        end += *got;
      }
    }
    return true;
  }

  // The next byte without consuming it: a value 0..255, -1 at the end, -2 when a read failed.
  int peek() {
    if (begin == end && !fill(1)) return -2;
    if (begin == end) return -1;
    return static_cast<unsigned char>(buffer[begin]);
  }

  void consume() {
    char c = buffer[begin++];
    ++byte;
    if (c == '\n') {
      if (!after_cr) ++line;
      after_cr = false;
    } else if (c == '\r') {
      ++line;
      after_cr = true;
    } else {
      after_cr = false;
    }
  }

  enum class raw { record, end, failed };

  // One record's fields as they stand in the file (quotes removed, not trimmed), after skipping
  // the empty lines before it; `pos` gets the place of its first byte.
  raw read_raw(std::vector<std::string>& fields, position& pos) {
    fields.clear();
    for (;;) {
      int c = peek();
      if (c == -2) return raw::failed;
      if (c == -1) return raw::end;
      if (c != '\r' && c != '\n') break;
      consume();
    }
    pos.byte = byte;
    pos.line = line;

    std::string field;
    for (;;) {  // one field per turn
      field.clear();
      int c = peek();
      if (c == -2) return raw::failed;
      if (c == '"') {
        consume();
        for (;;) {
          c = peek();
          if (c == -2) return raw::failed;
          if (c == -1) break;  // an unclosed quote runs to the end of the file
          consume();
          if (c != '"') {
            field.push_back(static_cast<char>(c));
            continue;
          }
          c = peek();
          if (c == -2) return raw::failed;
          if (c != '"') break;  // the closing quote
          consume();
          field.push_back('"');
        }
      }
      // Unquoted text, or what follows a closing quote up to the next separator.
      for (;;) {
        c = peek();
        if (c == -2) return raw::failed;
        if (c == -1 || c == ',' || c == '\r' || c == '\n') break;
        consume();
        field.push_back(static_cast<char>(c));
      }
      fields.push_back(field);
      if (c == ',') {
        consume();
        continue;
      }
      if (c == '\r') {
        consume();
        c = peek();
        if (c == -2) return raw::failed;
        if (c == '\n') consume();
      } else if (c == '\n') {
        consume();
      }
      return raw::record;
    }
  }

  void trim(std::vector<std::string>& fields) {
    for (auto& f : fields) {
      std::string_view t = trim_white_space(f);
      if (t.size() != f.size()) f = std::string(t);
    }
  }
};

reader::reader(std::unique_ptr<byte_source> source) : state_(std::make_unique<state>()) {
  state_->source = std::move(source);
}
reader::~reader() = default;
reader::reader(reader&&) noexcept = default;
reader& reader::operator=(reader&&) noexcept = default;

result<header_row> reader::read_header() {
  state& s = *state_;
  s.header_read = true;
  header_row header;
  header.pos = position{0, 1, 0};
  // A byte-order mark at the very start is skipped (its bytes still count).
  if (!s.fill(3)) {
    s.finished = true;
    return make_error(*s.read_error);
  }
  if (s.end - s.begin >= 3 && std::memcmp(s.buffer.data() + s.begin, "\xEF\xBB\xBF", 3) == 0) {
    s.begin += 3;
    s.byte += 3;
  }
  position pos;
  switch (s.read_raw(header.fields, pos)) {
    case state::raw::failed: s.finished = true; return make_error(*s.read_error);
    case state::raw::end:
      s.finished = true;
      header.pos.byte = s.byte;
      header.pos.line = s.line;
      return header;
    case state::raw::record: break;
  }
  header.pos.byte = pos.byte;
  header.pos.line = pos.line;
  s.trim(header.fields);
  for (const auto& f : header.fields) {
    if (!is_valid_utf8(f)) header.valid_utf8 = false;
  }
  s.field_count = header.fields.size();
  return header;
}

read_outcome reader::next() {
  state& s = *state_;
  if (!s.header_read) {
    auto header = read_header();
    if (!header) return refusal{header.error_text(), true};
  }
  if (s.finished) return end_of_file{};

  record rec;
  switch (s.read_raw(rec.fields, rec.pos)) {
    case state::raw::failed: s.finished = true; return refusal{*s.read_error, true};
    case state::raw::end: s.finished = true; return end_of_file{};
    case state::raw::record: break;
  }
  rec.pos.record = s.next_record++;
  s.trim(rec.fields);

  if (rec.fields.size() != s.field_count) {
    return refusal{"CSV error: " + where(rec.pos) + ": found record with " + std::to_string(rec.fields.size()) +
                   " fields, but the previous record has " + std::to_string(s.field_count) + " fields"};
  }
  for (std::size_t i = 0; i < rec.fields.size(); ++i) {
    const std::string& f = rec.fields[i];
    if (is_valid_utf8(f)) continue;
    std::string field = std::to_string(i);
    return refusal{"CSV parse error: record " + std::to_string(rec.pos.record) + " (line " +
                   std::to_string(rec.pos.line) + ", field: " + field + ", byte: " + std::to_string(rec.pos.byte) +
                   "): invalid utf-8: invalid UTF-8 in field " + field + " near byte index " +
                   std::to_string(valid_utf8_prefix(f))};
  }
  return rec;
}

result<std::vector<std::string>> fill_row(const row_schema& schema, const header_row& header, const record& rec) {
  const std::size_t count = schema.columns.size();
  std::vector<std::string> texts(count);

  if (!header.valid_utf8) {
    for (std::size_t c = 0; c < count; ++c) {
      if (c < rec.fields.size()) {
        texts[c] = rec.fields[c];
      } else if (schema.columns[c].required) {
        return make_error(deserialize_error(
            rec.pos, "invalid length " + std::to_string(c) + ", expected " + std::string(schema.description)));
      }
    }
    return texts;
  }

  std::vector<bool> taken(count, false);
  const std::size_t fields = std::min(header.fields.size(), rec.fields.size());
  for (std::size_t h = 0; h < fields; ++h) {
    const std::string& name = header.fields[h];
    for (std::size_t c = 0; c < count; ++c) {
      if (schema.columns[c].name != name) continue;
      if (taken[c]) {
        return make_error(deserialize_error(rec.pos, "duplicate field `" + name + "`"));
      }
      taken[c] = true;
      texts[c] = rec.fields[h];
      break;
    }
  }
  for (std::size_t c = 0; c < count; ++c) {
    if (!taken[c] && schema.columns[c].required) {
      return make_error(deserialize_error(rec.pos, "missing field `" + std::string(schema.columns[c].name) + "`"));
    }
  }
  return texts;
}

}  // namespace orvale::csv
