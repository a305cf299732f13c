#include "shell/gtk/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace orvale::shell::gtk {

std::string bridge_script(std::string_view label) {
  // The label goes in as a JSON string, which is also a script string whatever it holds.
  std::string script(bridge_script_head);
  script += nlohmann::json(std::string(label)).dump();
  script += bridge_script_tail;
  return script;
}

}  // namespace orvale::shell::gtk
