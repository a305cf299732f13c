// libFuzzer target for the template CSV reader.
//
// The first input byte picks how the bytes are served (piece size, a read failure at the end);
// the rest is the file. Besides the sanitizers, the target checks what the reader promises:
// records have the header row's field count, fields are valid UTF-8 and trimmed, numbering and
// places only move forward, and serving the bytes in other pieces changes nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/csv.hpp"
#include "core/text.hpp"

namespace {

using namespace orvale;

class memory_source final : public csv::byte_source {
 public:
  memory_source(std::string_view bytes, std::size_t piece, bool fail_at_end)
      : bytes_(bytes), piece_(piece), fail_at_end_(fail_at_end) {}

  result<std::size_t> read(std::span<char> out) override {
    if (at_ == bytes_.size()) {
      if (fail_at_end_) return make_error("Input/output error (os error 5)");
      return std::size_t{0};
    }
    std::size_t n = std::min({piece_, out.size(), bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, out.data());
    at_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
  bool fail_at_end_;
  std::size_t at_ = 0;
};

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "reader promise broken: %s\n", what);
  std::abort();
}

constexpr std::array<csv::column, 5> columns{{
    {"歌曲名", true},
    {"歌手名", true},
    {"专辑名", false},
    {"音频文件", true},
    {"歌词文件", false},
}};
const csv::row_schema schema{columns, "struct ImportSongRow with 5 elements"};

bool trimmed(std::string_view field) { return trim_white_space(field).size() == field.size(); }

// Reads everything and returns a transcript; checks the promises on the way.
std::string transcript(std::string_view bytes, std::size_t piece, bool fail_at_end) {
  csv::reader reader(std::make_unique<memory_source>(bytes, piece, fail_at_end));
  std::string out;
  auto header = reader.read_header();
  if (!header) return "header failed: " + header.error_text();
  for (const auto& f : header->fields) {
    if (!trimmed(f)) broken("header field not trimmed");
    out += f;
    out += '\x1f';
  }
  out += '\n';

  std::uint64_t last_record = 0, last_line = header->pos.line, last_byte = header->pos.byte;
  for (std::size_t turns = 0;; ++turns) {
    if (turns > bytes.size() + 1) broken("more records than bytes");
    csv::read_outcome outcome = reader.next();
    if (std::holds_alternative<csv::end_of_file>(outcome)) break;
    if (auto* refused = std::get_if<csv::refusal>(&outcome)) {
      if (refused->message.empty()) broken("empty refusal");
      out += "!" + refused->message + "\n";
      if (refused->read_failed) {
        if (!std::holds_alternative<csv::end_of_file>(reader.next())) broken("read after failure");
        break;
      }
      ++last_record;
      continue;
    }
    const auto& rec = std::get<csv::record>(outcome);
    if (rec.fields.size() != header->fields.size()) broken("field count");
    if (rec.pos.record != last_record + 1) broken("record numbers");
    if (rec.pos.byte <= last_byte) broken("bytes do not move forward");
    if (rec.pos.line <= last_line) broken("lines do not move forward");
    if (rec.pos.byte >= bytes.size()) broken("record starts past the end");
    last_record = rec.pos.record;
    last_line = rec.pos.line;
    last_byte = rec.pos.byte;
    for (const auto& f : rec.fields) {
      if (!is_valid_utf8(f)) broken("field not UTF-8");
      if (!trimmed(f)) broken("field not trimmed");
      out += f;
      out += '\x1f';
    }
    auto row = csv::fill_row(schema, *header, rec);
    if (row.ok()) {
      if (row->size() != columns.size()) broken("row size");
      out += "row\n";
    } else {
      out += "!" + row.error_text() + "\n";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool fail_at_end = (mode & 0x80) != 0;
  const std::size_t piece = (mode & 0x7F) + 1;

  std::string whole = transcript(bytes, 1 << 20, fail_at_end);
  std::string pieces = transcript(bytes, piece, fail_at_end);
  if (whole != pieces) broken("result depends on how the bytes arrive");
  return 0;
}
