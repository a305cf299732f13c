/*
 * Turns arguments and environment into start options; without the automation flag the environment
 * is not even looked up.
 */
#include "shell/options.hpp"

namespace orvale::shell {

start_options read_start_options(std::span<const std::string> arguments, const environment_lookup& env) {
  start_options options;
  for (const auto& a : arguments)
    if (a == "--automation") options.automation = true;
  if (!options.automation) return options;
  // A variable set to an empty string counts as unset.
  if (const char* script = env("ORVALE_DIALOG_SCRIPT"); script && *script) options.dialog_script = script;
  if (const char* log = env("ORVALE_OPENER_LOG"); log && *log) options.opener_log = log;
  return options;
}

}  // namespace orvale::shell
