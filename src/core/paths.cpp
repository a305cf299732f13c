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

std::string join(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  if (!folder.empty() && folder.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::optional<std::string_view> final_name(std::string_view path) {
  std::string_view s = strip_tail(path);
  if (s.empty() || s == "/" || s == ".") return std::nullopt;
  std::size_t slash = s.rfind('/');
  std::string_view last = slash == std::string_view::npos ? s : s.substr(slash + 1);
  if (last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> extension(std::string_view path) {
  auto name = final_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string_view> stem(std::string_view path) {
  auto name = final_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name->substr(0, dot);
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

std::string to_text(std::string_view path_bytes) { return lossy_utf8(path_bytes); }

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace orvale::paths
