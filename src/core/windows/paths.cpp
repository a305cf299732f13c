// Path component rules on Windows: "\" and "/" separate; a path may begin with a prefix (a drive
// "C:", a share "\\server\share", a verbatim "\\?\..." or a device "\\.\...") and then a root
// separator. Runs of separators count as one; "." is skipped except at the very start of a
// relative path. A verbatim path is read literally: only "\" separates and "." is a component.
#include "core/paths.hpp"

#include <vector>

#include "core/windows/wide.hpp"

namespace orvale::paths {

namespace {

bool any_separator(char c) { return c == '\\' || c == '/'; }
bool drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool bare_drive(std::string_view s) { return s.size() == 2 && drive_letter(s[0]) && s[1] == ':'; }

// Length of the text up to (not including) the next separator from `from`.
std::size_t until_separator(std::string_view s, std::size_t from, bool backslash_only) {
  std::size_t i = from;
  while (i < s.size() && !(backslash_only ? s[i] == '\\' : any_separator(s[i]))) ++i;
  return i;
}

struct prefix_info {
  std::size_t length = 0;
  bool verbatim = false;
  bool drive_only = false;  // a plain drive "C:": the only prefix without an implied root
};

prefix_info parse_prefix(std::string_view s) {
  prefix_info p;
  if (s.size() >= 2 && any_separator(s[0]) && any_separator(s[1])) {
    if (s.starts_with("\\\\?\\")) {  // verbatim: only backslashes make it one
      p.verbatim = true;
      std::string_view rest = s.substr(4);
      if (rest.starts_with("UNC\\")) {
        std::size_t server_end = until_separator(s, 8, true);
        p.length = server_end < s.size() ? until_separator(s, server_end + 1, true) : server_end;
      } else if (rest.size() >= 2 && drive_letter(rest[0]) && rest[1] == ':' && (rest.size() == 2 || rest[2] == '\\')) {
        p.length = 6;
      } else {
        p.length = until_separator(s, 4, true);
      }
      return p;
    }
    if (s.size() >= 4 && s[2] == '.' && any_separator(s[3])) {  // a device: \\.\name
      p.length = until_separator(s, 4, false);
      return p;
    }
    // A share: \\server\share, both names present.
    std::size_t server_end = until_separator(s, 2, false);
    if (server_end == 2 || server_end == s.size()) return p;
    std::size_t share_end = until_separator(s, server_end + 1, false);
    if (share_end == server_end + 1) return p;
    p.length = share_end;
    return p;
  }
  if (s.size() >= 2 && drive_letter(s[0]) && s[1] == ':') {
    p.length = 2;
    p.drive_only = true;
  }
  return p;
}

enum class kind { normal, current, up };

struct component {
  std::size_t begin;
  std::size_t end;
  kind what;
};

struct parsed {
  std::size_t before_body = 0;  // prefix and root separator
  std::vector<component> components;
};

parsed parse(std::string_view s) {
  parsed out;
  const prefix_info prefix = parse_prefix(s);
  auto separates = [&](char c) { return prefix.verbatim ? c == '\\' : any_separator(c); };
  std::size_t i = prefix.length;
  const bool physical_root = i < s.size() && separates(s[i]);
  if (physical_root) ++i;
  out.before_body = i;
  const bool has_root = physical_root || (prefix.length > 0 && !prefix.drive_only);
  // A leading "." of a relative path is kept: it tells the path from a bare name.
  if (!has_root && i < s.size() && s[i] == '.' && (i + 1 == s.size() || separates(s[i + 1]))) {
    out.components.push_back({i, i + 1, kind::current});
    i += 1;
  }
  while (i < s.size()) {
    if (separates(s[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && !separates(s[end])) ++end;
    std::string_view part = s.substr(i, end - i);
    if (part == ".") {
      if (prefix.verbatim) out.components.push_back({i, end, kind::current});
    } else if (part == "..") {
      out.components.push_back({i, end, kind::up});
    } else {
      out.components.push_back({i, end, kind::normal});
    }
    i = end;
  }
  return out;
}

}  // namespace

const char preferred_separator = '\\';

bool is_separator(char c) { return any_separator(c); }

std::string join(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  if (!folder.empty() && !any_separator(folder.back()) && !bare_drive(folder)) out.push_back('\\');
  out.append(name);
  return out;
}

std::string native_separators(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string resolve(std::string_view base, std::string_view text) {
  if (text.size() >= 2 && drive_letter(text[0]) && text[1] == ':') return std::string(text);
  if (text.size() >= 2 && any_separator(text[0]) && any_separator(text[1])) return std::string(text);
  if (!text.empty() && any_separator(text[0])) {
    std::string out(base.substr(0, parse_prefix(base).length));
    out.append(text);
    return out;
  }
  return join(base, text);
}

std::filesystem::path native_path(std::string_view text) { return std::filesystem::path(windows::widen(text)); }

std::string text_of(const std::filesystem::path& path) { return windows::narrow_lossy(path.native()); }

std::optional<std::string_view> final_name(std::string_view path) {
  const parsed p = parse(path);
  if (p.components.empty() || p.components.back().what != kind::normal) return std::nullopt;
  const component& last = p.components.back();
  return path.substr(last.begin, last.end - last.begin);
}

std::optional<std::string_view> parent(std::string_view path) {
  const parsed p = parse(path);
  if (p.components.empty()) return std::nullopt;
  if (p.components.size() == 1) return path.substr(0, p.before_body);
  return path.substr(0, p.components[p.components.size() - 2].end);
}

}  // namespace orvale::paths
