// The application context: what the shell is built from, read once at start from the compiled
// manifest and the embedded assets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"

namespace orvale::shell {

struct window_config {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height;
  bool decorations = true;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
  bool center = false;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  std::optional<double> x, y;
};

// One grant of the permission table: a shell command for some windows, app pages only when `local`.
struct grant_entry {
  std::string command;
  std::vector<std::string> windows;
  bool local = true;
};

struct package_info {
  std::string name, version, description, package_name;
  std::vector<std::string> authors;
};

struct app_context {
  std::string product_name, version, identifier;
  package_info package;
  std::vector<window_config> windows;
  std::optional<std::string> content_security_policy;
  std::vector<grant_entry> grants;
  std::span<const embedded_asset> assets;
  std::vector<std::uint8_t> icon_rgba;  // 32 x 32, rows from the top
  static constexpr int icon_size = 32;
};

// Builds the context from the compiled bundle. A manifest that cannot be read is a build fault,
// not a user error: it throws std::runtime_error with the reason.
app_context build_app_context(const embedded_bundle& bundle);

// Whether a page may run the shell command `command`: an entry must name it and the calling
// window, and an entry for app pages only needs the calling page to be one of them.
bool is_granted(std::span<const grant_entry> grants, std::string_view command, std::string_view window_label,
                bool app_page);

// Window options of a page's create request, over the defaults (sizes in logical pixels).
// Errors name the first option of the wrong type.
result<window_config> window_config_from_options(std::string_view options_json);

}  // namespace orvale::shell
