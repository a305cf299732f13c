/*
 * Answers a request by checking the method, the path behind the URI, the file's status and then
 * the range; the first check that fails decides the answer. A whole file leaves as an open handle,
 * a part as bytes in memory. The size taken before opening serves both the range parsing and the
 * headers.
 */
#include "shell/asset_answer.hpp"

#include "shell/mime.hpp"
#include "shell/uri.hpp"

namespace orvale::shell {

namespace {

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

asset_answer text_answer(int status, std::string text) {
  asset_answer out;
  out.status = status;
  out.content_type = plain_text;
  out.body = std::move(text);
  return out;
}

}  // namespace

asset_answer answer_asset(std::string_view method, std::string_view uri, std::optional<std::string_view> range) {
  if (method == "OPTIONS") {
    asset_answer out;
    out.status = 204;
    out.content_type = "text/plain";
    return out;
  }
  auto path = asset_file_path(uri);
  if (!path) return text_answer(403, path.error_text());
  const auto info = fs::stat_path(*path);
  if (!info) return text_answer(404, info.error_text());
  if (!info->is_regular) return text_answer(404, "not a file");
  const std::uint64_t size = info->size;
  const std::string type(content_type_for(*path));
  asset_answer out;
  out.content_type = type;
  out.headers = {{"Accept-Ranges", "bytes"}, {"Cache-Control", "no-cache"}};

  const range_answer asked = range ? parse_range(*range, size) : range_answer{};
  if (asked.kind == range_kind::unsatisfiable) {
    out.status = 416;
    out.content_type = plain_text;
    out.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    out.body = "range not satisfiable";
    return out;
  }
  // Opened once for both branches below; a failure is a 404 for a whole file and a 500 for a part.
  auto file = fs::open_read(*path);
  if (asked.kind == range_kind::whole) {
    if (!file) return text_answer(404, file.error_text());
    out.whole = std::move(*file);
    out.whole_size = size;
    return out;
  }
  // A part is read into memory, at most 16 MiB of it; Content-Range says what was sent.
  constexpr std::uint64_t most = 16ull << 20;
  byte_range part = asked.range;
  // `last` is inclusive, hence the minus one: a longer range from byte 100 ends at 100 + 16777216
  // - 1 = 16777315.
  if (part.length() > most) part.last = part.first + most - 1;
  if (!file) return text_answer(500, "the file could not be read");
  std::string body(static_cast<std::size_t>(part.length()), '\0');
  const auto got = file->read_at(body.data(), body.size(), part.first);
  // An empty read must stop here, since `last` below would otherwise fall before `first`.
  if (!got || *got == 0) return text_answer(500, "the file could not be read");
  body.resize(*got);
  // A read may return less than asked, so the end is recomputed: 10 bytes from offset 5 end at 14.
  part.last = part.first + body.size() - 1;
  out.status = 206;
  out.headers.emplace_back("Content-Range", "bytes " + std::to_string(part.first) + "-" + std::to_string(part.last) +
                                                "/" + std::to_string(size));
  out.body = std::move(body);
  return out;
}

}  // namespace orvale::shell
