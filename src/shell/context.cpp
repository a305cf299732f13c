/*
 * Builds the application context from the compiled bundle, decides whether a window may run a
 * command, and reads window options sent by a page. Manifest windows and page options go through
 * the same reader, which lays the given values over the defaults of window_config. The two callers
 * differ in how they fail: a bad manifest throws, while bad page options come back as an error
 * result.
 */
#include "shell/context.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace orvale::shell {

namespace {

using nlohmann::json;

// A missing key or a null leaves `into` untouched, so its default stands. A value of the wrong
// type throws a json exception.
template <class T>
void read_optional(const json& object, const char* key, T& into) {
  if (auto it = object.find(key); it != object.end() && !it->is_null()) into = it->get<T>();
}

// Overload resolution prefers this more specialised form for optional fields, so the value is read
// as the inner T; an absent key leaves nullopt.
template <class T>
void read_optional(const json& object, const char* key, std::optional<T>& into) {
  if (auto it = object.find(key); it != object.end() && !it->is_null()) into = it->get<T>();
}

window_config read_window(const json& w) {
  window_config c;
  read_optional(w, "label", c.label);
  read_optional(w, "url", c.url);
  read_optional(w, "title", c.title);
  read_optional(w, "width", c.width);
  read_optional(w, "height", c.height);
  read_optional(w, "minWidth", c.min_width);
  read_optional(w, "minHeight", c.min_height);
  read_optional(w, "decorations", c.decorations);
  read_optional(w, "resizable", c.resizable);
  read_optional(w, "visible", c.visible);
  read_optional(w, "focus", c.focus);
  read_optional(w, "center", c.center);
  read_optional(w, "transparent", c.transparent);
  read_optional(w, "alwaysOnTop", c.always_on_top);
  read_optional(w, "skipTaskbar", c.skip_taskbar);
  read_optional(w, "x", c.x);
  read_optional(w, "y", c.y);
  // This is not a json exception, so it passes through the handler in build_app_context with its
  // text unchanged.
  if (c.width <= 0 || c.height <= 0) throw std::runtime_error("window size must be positive");
  return c;
}

}  // namespace

// Keys read with at() are required: a missing one throws and is rethrown below with the manifest
// named as the cause. Keys read with read_optional may be absent.
app_context build_app_context(const embedded_bundle& bundle) {
  app_context context;
  json manifest;
  try {
    manifest = json::parse(bundle.manifest_json);
    context.product_name = manifest.at("productName").get<std::string>();
    context.version = manifest.at("version").get<std::string>();
    context.identifier = manifest.at("identifier").get<std::string>();
    const auto& package = manifest.at("package");
    context.package.name = package.at("name").get<std::string>();
    context.package.version = package.at("version").get<std::string>();
    context.package.description = package.at("description").get<std::string>();
    context.package.package_name = package.at("packageName").get<std::string>();
    context.package.authors = package.at("authors").get<std::vector<std::string>>();
    for (const auto& w : manifest.at("windows")) context.windows.push_back(read_window(w));
    const auto& security = manifest.at("security");
    read_optional(security, "csp", context.content_security_policy);
    // A set is flattened to one entry per command, each with its own copy of the window list:
    // three commands for two windows give three entries.
    for (const auto& set : manifest.at("permissions")) {
      const auto windows = set.at("windows").get<std::vector<std::string>>();
      const bool local = set.at("local").get<bool>();
      for (const auto& command : set.at("commands"))
        context.grants.push_back({command.get<std::string>(), windows, local});
    }
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("the compiled manifest cannot be read: ") + e.what());
  }
  // Four bytes a pixel: 32 * 32 * 4 = 4096.
  const auto pixels = static_cast<std::size_t>(app_context::icon_size) * app_context::icon_size * 4;
  if (bundle.icon_rgba.size() != pixels) throw std::runtime_error("the compiled window icon is not 32 x 32 RGBA");
  context.icon_rgba.assign(bundle.icon_rgba.begin(), bundle.icon_rgba.end());
  // Only the span is copied, so the bundle's asset table must outlive the context.
  context.assets = bundle.assets;
  if (context.windows.empty()) throw std::runtime_error("the compiled manifest names no window");
  return context;
}

// Entries add up: one that does not match is skipped and a later one may still grant. With no
// match, or an empty table, the answer is no.
bool is_granted(std::span<const grant_entry> grants, std::string_view command, std::string_view window_label,
                bool app_page) {
  for (const auto& g : grants) {
    if (g.command != command) continue;
    // An entry that is not local applies to app pages and other pages alike.
    if (g.local && !app_page) continue;
    for (const auto& w : g.windows)
      if (w == window_label) return true;
  }
  return false;
}

result<window_config> window_config_from_options(std::string_view options_json) {
  // The last argument turns off parse exceptions; malformed text gives a discarded value, tested
  // next.
  json options = json::parse(options_json, nullptr, false);
  if (options.is_discarded() || !options.is_object()) return make_error("window options must be an object");
  auto label = options.find("label");
  // The label is required here because read_window would otherwise fall back to "main".
  if (label == options.end() || !label->is_string() || label->get<std::string>().empty())
    return make_error("window options need a label");
  auto url = options.find("url");
  // Checked before read_window, which would take a null url as absent; here null is an error.
  if (url != options.end() && !url->is_string()) return make_error("window option url must be a text");
  // Catches both the json type errors and the size error of read_window.
  try {
    window_config c = read_window(options);
    if (url == options.end()) c.url = "index.html";
    return c;
  } catch (const std::exception& e) {
    return make_error(std::string("invalid window options: ") + e.what());
  }
}

}  // namespace orvale::shell
