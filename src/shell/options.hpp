// How the client was started. The only command-line argument is "--automation" (tests drive the
// client through WebKitWebDriver); only with it are the test hooks of the environment honoured.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvale::shell {

struct start_options {
  bool automation = false;
  std::optional<std::filesystem::path> dialog_script;  // ORVALE_DIALOG_SCRIPT
  std::optional<std::filesystem::path> opener_log;     // ORVALE_OPENER_LOG
};

using environment_lookup = std::function<const char*(const char*)>;

// Arguments after the program name; other arguments are not ours and are ignored.
start_options read_start_options(std::span<const std::string> arguments, const environment_lookup& env);

}  // namespace orvale::shell
