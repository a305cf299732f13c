/*
 * Reads the start options from the arguments and environment, and separately keeps the process's
 * command line in one list shared by the whole program.
 */
#include "core/shell_options.hpp"

namespace orvale::shell {

namespace {
std::vector<std::string>& command_line() {
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

start_options read_start_options(std::span<const std::string> arguments, const environment_lookup& env) {
  start_options options;
  for (const auto& a : arguments)
    if (a == "--automation") options.automation = true;
  // Without --automation the environment is never consulted, so these variables alone change
  // nothing.
  if (!options.automation) return options;
  if (const char* script = env("ORVALE_DIALOG_SCRIPT"); script && *script) options.dialog_script = script;
  if (const char* log = env("ORVALE_OPENER_LOG"); log && *log) options.opener_log = log;
  return options;
}

// Skips argv[0] and replaces what an earlier call kept. References from kept_command_line() see
// the new list, since both use the same static vector.
void keep_command_line(int argc, char** argv) {
  auto& arguments = command_line();
  arguments.clear();
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
}

const std::vector<std::string>& kept_command_line() { return command_line(); }

}  // namespace orvale::shell
