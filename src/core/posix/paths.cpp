// Path component rules on Linux: "/" separates, a leading "/" is the root.
#include "core/paths.hpp"

#include "core/text.hpp"

namespace orvale::paths {

namespace {

// `path` without trailing "/" runs and trailing "/." components, keeping a leading root. A
// path made only of slashes becomes "/".
std::string_view strip_tail(std::string_view path) {
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(1);  // keep the "/" so that the loop above removes it
      if (path == "/") return path;
      continue;
    }
    return path;
  }
}

}  // namespace

const char preferred_separator = '/';

bool is_separator(char c) { return c == '/'; }

std::string join(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  if (!folder.empty() && folder.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string native_separators(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string resolve(std::string_view base, std::string_view text) {
  if (!text.empty() && text.front() == '/') return std::string(text);
  return join(base, text);
}

std::filesystem::path native_path(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string text_of(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::optional<std::string_view> final_name(std::string_view path) {
  std::string_view s = strip_tail(path);
  if (s.empty() || s == "/" || s == ".") return std::nullopt;
  std::size_t slash = s.rfind('/');
  std::string_view last = slash == std::string_view::npos ? s : s.substr(slash + 1);
  if (last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> parent(std::string_view path) {
  std::string_view s = strip_tail(path);
  if (s.empty() || s == "/") return std::nullopt;
  std::size_t slash = s.rfind('/');
  if (slash == std::string_view::npos) return s.substr(0, 0);
  std::string_view up = s.substr(0, slash);
  if (up.empty()) return s.substr(0, 1);  // "/name" -> "/"
  up = strip_tail(up);
  return up;
}

}  // namespace orvale::paths
