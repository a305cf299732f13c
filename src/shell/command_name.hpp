// The names of the shell's own commands, "plugin:SERVICE|COMMAND" (window, webview, event, app);
// every other name is a native command. Toolkit-free so that it is tested without a display.
#pragma once

#include <optional>
#include <string_view>

namespace orvale::shell {

inline constexpr std::string_view shell_command_prefix = "plugin:";

// True for a name the shell answers itself, also one it then does not know ("plugin:x").
constexpr bool is_shell_command(std::string_view name) noexcept { return name.starts_with(shell_command_prefix); }

struct shell_command_parts {
  std::string_view service;  // "window" in "plugin:window|close"
  std::string_view command;  // "close"
};

// The service and command of a shell command's name (views of `name`); nullopt for a native
// command's name and for a "plugin:" name without "|".
constexpr std::optional<shell_command_parts> split_shell_command(std::string_view name) noexcept {
  if (!is_shell_command(name)) return std::nullopt;
  const auto rest = name.substr(shell_command_prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return shell_command_parts{rest.substr(0, bar), rest.substr(bar + 1)};
}

}  // namespace orvale::shell
