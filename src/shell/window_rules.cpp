/*
 * Checks window labels character by character and turns a configured url into a full app address,
 * or an error for foreign ones.
 */
#include "shell/window_rules.hpp"

#include <algorithm>

#include "shell/uri.hpp"

namespace orvale::shell {

bool valid_label(std::string_view label) {
  if (label.empty()) return false;
  return std::all_of(label.begin(), label.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

result<std::string> window_page_address(std::string_view url) {
  // Must come first: an app page also contains "://" and would be refused below.
  if (is_app_page(url)) return std::string(url);
  const bool absolute =
      url.find("://") != std::string_view::npos || url.substr(0, 5) == "data:" || url.substr(0, 11) == "javascript:";
  if (absolute) return make_error("window url must be a page of the application: " + std::string(url));
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  return std::string(app_origin) + "/" + std::string(url);
}

}  // namespace orvale::shell
