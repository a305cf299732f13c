// What a window configuration may name: its label and the page it opens. Toolkit-free so that
// they are tested without a display.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orvale::shell {

// A label is what commands and events name a window by: one or more ASCII letters, digits,
// "-", "/", ":" or "_".
bool valid_label(std::string_view label);

// The address a new window loads for its configured url: a page of the app origin as given, a
// path ("index.html", "/lyrics") as a page of the app origin. Refuses any other absolute address
// (another scheme, data:, javascript:): a window holds the bridge, so it shows only our pages.
result<std::string> window_page_address(std::string_view url);

}  // namespace orvale::shell
