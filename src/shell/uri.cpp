/*
 * Sorts addresses and byte ranges by comparing text alone, with no state kept between calls.
 * Navigation is judged by two tests in turn, app page and outside scheme, and refused when neither
 * matches. An asset address goes through local_uri_path, then percent_decode, and only the decoded
 * text is checked, since an escape can hide a slash or a dot. Range parsing falls back to the
 * whole file for a header it cannot read and keeps "unsatisfiable" for a readable range that the
 * file cannot serve.
 */
#include "shell/uri.hpp"

#include <charconv>
#include <vector>

namespace orvale::shell {

bool is_app_origin(std::string_view origin) { return origin == app_origin; }

bool is_app_page(std::string_view uri) {
  return uri.size() > app_origin.size() && uri.substr(0, app_origin.size()) == app_origin &&
         uri[app_origin.size()] == '/';
}

namespace {
bool has_scheme(std::string_view uri, std::string_view scheme_with_colon) {
  if (uri.size() < scheme_with_colon.size()) return false;
  for (std::size_t i = 0; i < scheme_with_colon.size(); ++i) {
    char c = uri[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme_with_colon[i]) return false;
  }
  return true;
}
}  // namespace

bool opens_outside(std::string_view uri) {
  return has_scheme(uri, "https://") || has_scheme(uri, "http://") || has_scheme(uri, "mailto:");
}

navigation_verdict judge_navigation(std::string_view uri) {
  if (is_app_page(uri) || uri == "about:srcdoc") return navigation_verdict::stay;
  if (opens_outside(uri)) return navigation_verdict::open_outside;
  return navigation_verdict::refuse;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: in "a%4" the escape starts at 1 and 1 + 2 reaches the size 3, so it
    // is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, a slash. Any byte can come out, NUL included, so callers check
    // the result.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::string percent_encode_path(std::string_view path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char would make the digit index below negative; byte 0xC3 becomes
  // "%C3".
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::optional<std::string_view> local_uri_path(std::string_view uri, std::string_view scheme) {
  constexpr std::string_view host = "://localhost";
  if (uri.size() < scheme.size() + host.size() || uri.substr(0, scheme.size()) != scheme ||
      uri.substr(scheme.size(), host.size()) != host)
    return std::nullopt;
  auto rest = uri.substr(scheme.size() + host.size());
  const auto end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  if (rest.empty()) return std::string_view("/");
  // Refuses a longer host or a port, such as "://localhost:80/a", which passed the prefix test.
  if (rest.front() != '/') return std::nullopt;
  return rest;
}

result<std::string> asset_file_path(std::string_view uri) {
  const auto encoded = local_uri_path(uri, asset_scheme);
  if (!encoded) return make_error("not an asset address");
  auto decoded = percent_decode(*encoded);
  if (!decoded) return make_error("malformed escape in asset address");
  const std::string& path = *decoded;
  if (path.find('\0') != std::string::npos) return make_error("asset path holds a NUL character");
  if (path.size() < 2 || path.front() != '/') return make_error("asset path is not absolute");
  std::size_t start = 1;
  // A start equal to the size is still valid for find and substr; it is the empty segment after a
  // trailing slash. Only a whole segment counts: "/a/../b" is refused, "/a..b" passes.
  while (start <= path.size()) {
    auto stop = path.find('/', start);
    if (stop == std::string::npos) stop = path.size();
    if (std::string_view(path).substr(start, stop - start) == "..") return make_error("asset path steps up with ..");
    start = stop + 1;
  }
  return path;
}

namespace {
// The whole text must be digits. A sign, a stray character or a value over 64 bits gives nullopt,
// which parse_range answers with the whole file.
std::optional<std::uint64_t> read_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

range_answer parse_range(std::string_view header, std::uint64_t size) {
  range_answer whole;
  header = trim(header);
  constexpr std::string_view unit = "bytes=";
  if (header.substr(0, unit.size()) != unit) return whole;
  const auto spec = trim(header.substr(unit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const auto first_text = trim(spec.substr(0, dash)), last_text = trim(spec.substr(dash + 1));
  range_answer out;
  out.kind = range_kind::partial;
  if (first_text.empty()) {  // suffix: the last n bytes
    const auto n = read_number(last_text);
    if (!n) return whole;
    if (*n == 0 || size == 0) return {range_kind::unsatisfiable, {}};
    // With size 100, "-30" gives 70 to 99; "-200" asks for more than there is and gives 0 to 99.
    out.range.first = *n >= size ? 0 : size - *n;
    out.range.last = size - 1;
    return out;
  }
  const auto first = read_number(first_text);
  if (!first) return whole;
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    const auto l = read_number(last_text);
    // A reversed range is unreadable, not unsatisfiable, so this comes before the size test:
    // "200-100" on 50 bytes gives the whole file.
    if (!l || *l < *first) return whole;
    // An end past the file is cut: "90-200" of 100 bytes becomes 90 to 99.
    last = std::min(*l, last);
  }
  if (*first >= size) return {range_kind::unsatisfiable, {}};
  out.range = {*first, last};
  return out;
}

}  // namespace orvale::shell
