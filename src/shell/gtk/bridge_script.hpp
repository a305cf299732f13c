// The script injected at document start into the top frame of every page of our windows. Its text
// is src/shell/bridge.js (plain ES2020, delivered byte for byte, so it carries no comments),
// compiled in at build time around the window label's place.
#pragma once

#include <string>
#include <string_view>

namespace orvale::shell::gtk {

// The bridge for a window labelled `label`.
std::string bridge_script(std::string_view label);

// The script before and after its window label (generated source).
extern const std::string_view bridge_script_head;
extern const std::string_view bridge_script_tail;

}  // namespace orvale::shell::gtk
