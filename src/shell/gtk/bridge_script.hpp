// The script injected at document start into the top frame of every page of our windows.
#pragma once

#include <string>
#include <string_view>

namespace orvale::shell::gtk {

// The bridge for a window labelled `label`.
std::string bridge_script(std::string_view label);

}  // namespace orvale::shell::gtk
