// The path rules that are the same on every platform; the component rules are in the platform's
// paths.cpp.
#include "core/paths.hpp"

#include "core/text.hpp"

namespace orvale::paths {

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

std::string to_text(std::string_view path_bytes) { return lossy_utf8(path_bytes); }

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace orvale::paths
