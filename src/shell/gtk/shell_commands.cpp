// The shell's own window, web-view, event and application commands for the pages.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "shell/gtk/app.hpp"

namespace orvale::shell::gtk {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A command's answer: any JSON-compatible value, or an error.
struct reply : result<ordered_json> {
  using result<ordered_json>::result;
  reply(result<ordered_json> other) : result<ordered_json>(std::move(other)) {}
  template <class V, class = std::enable_if_t<std::is_constructible_v<ordered_json, V&&> &&
                                              !std::is_same_v<std::decay_t<V>, ordered_json> &&
                                              !std::is_base_of_v<result<ordered_json>, std::decay_t<V>>>>
  reply(V&& value) : result<ordered_json>(ordered_json(std::forward<V>(value))) {}
};

result<std::string> text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return make_error(std::string("missing text argument ") + key);
  return it->get<std::string>();
}

result<bool> bool_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return make_error(std::string("missing boolean argument ") + key);
  return it->get<bool>();
}

result<app_window*> target(gtk_application& app, const json& args) {
  auto label = text_arg(args, "label");
  if (!label) return std::move(label).take_error();
  app_window* w = app.find_window(*label);
  if (!w) return make_error("window not found: " + *label);
  return w;
}

int scale_of(app_window& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

ordered_json point(double x, double y) { return {{"x", std::lround(x)}, {"y", std::lround(y)}}; }
ordered_json extent(double width, double height) {
  return {{"width", std::lround(width)}, {"height", std::lround(height)}};
}

ordered_json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area{}, work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  ordered_json m;
  m["name"] = model ? ordered_json(model) : ordered_json(nullptr);
  m["position"] = point(area.x * scale, area.y * scale);
  m["size"] = extent(area.width * scale, area.height * scale);
  m["workArea"] = {{"position", point(work.x * scale, work.y * scale)},
                   {"size", extent(work.width * scale, work.height * scale)}};
  m["scaleFactor"] = scale;
  return m;
}

GdkMonitor* monitor_of(app_window& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (native) return gdk_display_get_monitor_at_window(display, native);
  return gdk_display_get_primary_monitor(display);
}

GdkMonitor* primary_monitor(app_window& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  return primary;
}

struct logical_value {
  double a = 0, b = 0;
};

// {type: "Logical" | "Physical", x, y} or {type, width, height}, in logical pixels.
result<logical_value> read_dimension(app_window& w, const json& args, const char* first, const char* second) {
  auto value = args.find("value");
  if (value == args.end() || !value->is_object()) return make_error("missing argument value");
  const json& v = *value;
  auto type_it = v.find("type");
  std::string type = type_it != v.end() && type_it->is_string() ? type_it->get<std::string>() : "Logical";
  const json* inner = &v;
  // Also accepted: {Logical: {x, y}} / {Physical: {...}}.
  if (auto l = v.find("Logical"); l != v.end() && l->is_object()) type = "Logical", inner = &*l;
  if (auto p = v.find("Physical"); p != v.end() && p->is_object()) type = "Physical", inner = &*p;
  auto fa = inner->find(first), fb = inner->find(second);
  if (fa == inner->end() || fb == inner->end() || !fa->is_number() || !fb->is_number())
    return make_error(std::string("value needs numbers ") + first + " and " + second);
  logical_value out{fa->get<double>(), fb->get<double>()};
  if (type == "Physical") {
    const double scale = scale_of(w);
    out.a /= scale;
    out.b /= scale;
  } else if (type != "Logical") {
    return make_error("value type must be Logical or Physical");
  }
  return out;
}

bool is_state(app_window& w, GdkWindowState flag) { return (w.state & flag) != 0; }

reply window_command(gtk_application& app, app_window& caller, std::string_view name, const json& args) {
  if (name == "get_all_windows") {
    ordered_json labels = ordered_json::array();
    for (app_window* w : app.windows()) labels.push_back(w->label);
    return labels;
  }
  if (name == "create") {
    auto options = args.find("options");
    if (options == args.end()) return make_error("missing argument options");
    auto config = window_config_from_options(options->dump());
    if (!config) return std::move(config).take_error();
    auto created = app.create_window(*config);
    if (!created) return std::move(created).take_error();
    return nullptr;
  }
  if (name == "cursor_position") {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(caller.window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    const int scale = scale_of(caller);
    return point(x * scale, y * scale);
  }
  if (name == "available_monitors") {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(caller.window));
    ordered_json all = ordered_json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return all;
  }
  if (name == "monitor_from_point") {
    auto x = args.find("x"), y = args.find("y");
    if (x == args.end() || y == args.end() || !x->is_number() || !y->is_number())
      return make_error("monitor_from_point needs numbers x and y");
    const int scale = scale_of(caller);
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(caller.window));
    const int px = static_cast<int>(x->get<double>() / scale), py = static_cast<int>(y->get<double>() / scale);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle r{};
      gdk_monitor_get_geometry(m, &r);
      if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height) return monitor_json(m);
    }
    return nullptr;
  }
  if (name == "activity_name" || name == "scene_identifier")
    return make_error("plugin:window|" + std::string(name) + " is not supported on this platform");

  auto found = target(app, args);
  if (!found) return std::move(found).take_error();
  app_window& w = **found;
  GtkWindow* win = w.window;
  GtkWidget* widget = GTK_WIDGET(win);

  if (name == "minimize") return gtk_window_iconify(win), nullptr;
  if (name == "unminimize") return gtk_window_deiconify(win), nullptr;
  if (name == "show") return gtk_widget_show(widget), nullptr;
  if (name == "set_focus") return gtk_window_present(win), nullptr;
  if (name == "close") return app.request_close(w), nullptr;
  if (name == "destroy") return app.destroy_window(w), nullptr;
  if (name == "toggle_maximize" || name == "internal_toggle_maximize") {
    if (!w.resizable) return nullptr;
    if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win);
    else gtk_window_maximize(win);
    return nullptr;
  }
  if (name == "start_dragging") {
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(win, 1, x, y, gtk_get_current_event_time());
    return nullptr;
  }
  if (name == "set_fullscreen" || name == "set_always_on_top" || name == "set_ignore_cursor_events") {
    auto value = bool_arg(args, "value");
    if (!value) return std::move(value).take_error();
    if (name == "set_fullscreen") {
      if (*value) gtk_window_fullscreen(win);
      else gtk_window_unfullscreen(win);
    } else if (name == "set_always_on_top") {
      gtk_window_set_keep_above(win, *value);
      w.always_on_top = *value;
    } else {
      w.ignore_cursor = *value;
      apply_input_shape(w);
    }
    return nullptr;
  }
  if (name == "is_fullscreen") return is_state(w, GDK_WINDOW_STATE_FULLSCREEN);
  if (name == "is_maximized") return static_cast<bool>(gtk_window_is_maximized(win));
  if (name == "is_minimized") return is_state(w, GDK_WINDOW_STATE_ICONIFIED);
  if (name == "is_visible") return static_cast<bool>(gtk_widget_get_visible(widget));
  if (name == "is_focused") return static_cast<bool>(gtk_window_is_active(win));
  if (name == "is_always_on_top") return w.always_on_top;
  if (name == "is_decorated") return static_cast<bool>(gtk_window_get_decorated(win));
  if (name == "is_resizable" || name == "is_maximizable") return w.resizable;
  if (name == "is_minimizable") return true;
  if (name == "is_closable") return static_cast<bool>(gtk_window_get_deletable(win));
  if (name == "is_enabled") return static_cast<bool>(gtk_widget_get_sensitive(widget));
  if (name == "title") return std::string(gtk_window_get_title(win) ? gtk_window_get_title(win) : "");
  if (name == "theme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
  }
  const int scale = scale_of(w);
  if (name == "scale_factor") return scale;
  if (name == "outer_position") {
    int x = 0, y = 0;
    if (GdkWindow* native = gtk_widget_get_window(widget)) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(native, &frame);
      x = frame.x, y = frame.y;
    } else {
      gtk_window_get_position(win, &x, &y);
    }
    return point(x * scale, y * scale);
  }
  if (name == "inner_position") {
    int x = 0, y = 0;
    if (GdkWindow* native = gtk_widget_get_window(widget)) gdk_window_get_origin(native, &x, &y);
    else gtk_window_get_position(win, &x, &y);
    return point(x * scale, y * scale);
  }
  if (name == "inner_size") {
    int width = 0, height = 0;
    gtk_window_get_size(win, &width, &height);
    return extent(width * scale, height * scale);
  }
  if (name == "outer_size") {
    int width = 0, height = 0;
    gtk_window_get_size(win, &width, &height);
    if (GdkWindow* native = gtk_widget_get_window(widget)) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(native, &frame);
      width = std::max(width, frame.width), height = std::max(height, frame.height);
    }
    return extent(width * scale, height * scale);
  }
  if (name == "set_position") {
    auto value = read_dimension(w, args, "x", "y");
    if (!value) return std::move(value).take_error();
    gtk_window_move(win, static_cast<int>(std::lround(value->a)), static_cast<int>(std::lround(value->b)));
    return nullptr;
  }
  if (name == "set_size") {
    auto value = read_dimension(w, args, "width", "height");
    if (!value) return std::move(value).take_error();
    if (value->a <= 0 || value->b <= 0) return make_error("window size must be positive");
    const int width = std::max(static_cast<int>(std::lround(value->a)), w.min_width);
    const int height = std::max(static_cast<int>(std::lround(value->b)), w.min_height);
    if (!w.resizable) apply_size_hints(w, width, height);
    gtk_window_resize(win, width, height);
    return nullptr;
  }
  if (name == "current_monitor") return monitor_json(monitor_of(w));
  if (name == "primary_monitor") return monitor_json(primary_monitor(w));
  return make_error("Command plugin:window|" + std::string(name) + " not found");
}

reply webview_command(gtk_application& app, app_window& caller, std::string_view name, const json& args) {
  if (name == "create_webview_window") {
    auto options = args.find("options");
    if (options == args.end() || !options->is_object()) return make_error("missing argument options");
    auto config = window_config_from_options(options->dump());
    if (!config) return std::move(config).take_error();
    auto created = app.create_window(*config);
    if (!created) return std::move(created).take_error();
    return nullptr;
  }
  if (name == "get_all_webviews") {
    ordered_json all = ordered_json::array();
    for (app_window* w : app.windows()) all.push_back({{"label", w->label}, {"windowLabel", w->label}});
    return all;
  }
  if (name == "internal_toggle_devtools") return make_error("the developer tools are not available");
  // The others address a web view by label; each window holds exactly one, under the same label.
  if (name == "webview_close") return window_command(app, caller, "destroy", args);
  if (name == "webview_show") return window_command(app, caller, "show", args);
  if (name == "webview_position") {
    auto found = target(app, args);
    if (!found) return std::move(found).take_error();
    GtkAllocation a{};
    gtk_widget_get_allocation(GTK_WIDGET((*found)->view), &a);
    const int scale = scale_of(**found);
    return point(a.x * scale, a.y * scale);
  }
  if (name == "webview_size") {
    auto found = target(app, args);
    if (!found) return std::move(found).take_error();
    GtkAllocation a{};
    gtk_widget_get_allocation(GTK_WIDGET((*found)->view), &a);
    const int scale = scale_of(**found);
    return extent(a.width * scale, a.height * scale);
  }
  return make_error("Command plugin:webview|" + std::string(name) + " not found");
}

// An emit_to target: a label, or {kind, label}.
result<app_window*> event_target(gtk_application& app, const json& args) {
  auto t = args.find("target");
  if (t == args.end()) return make_error("missing argument target");
  std::string label;
  if (t->is_string()) label = t->get<std::string>();
  else if (t->is_object() && t->contains("label") && (*t)["label"].is_string()) label = (*t)["label"].get<std::string>();
  else return make_error("target must be a window label");
  app_window* w = app.find_window(label);
  if (!w) return make_error("window not found: " + label);
  return w;
}

reply event_command(gtk_application& app, app_window& caller, std::string_view name, const json& args) {
  auto event = text_arg(args, "event");
  if (!event) return std::move(event).take_error();
  if (event->empty()) return make_error("event name must not be empty");
  if (name == "listen") return app.add_listener(caller, *event);
  if (name == "unlisten") {
    auto id = args.find("eventId");
    if (id == args.end() || !id->is_number_unsigned()) return make_error("missing numeric argument eventId");
    app.remove_listener(caller, id->get<std::uint64_t>());
    return nullptr;
  }
  const json payload = args.contains("payload") ? args["payload"] : json(nullptr);
  if (name == "emit") {
    app.emit(*event, payload, nullptr);
    return nullptr;
  }
  if (name == "emit_to") {
    auto to = event_target(app, args);
    if (!to) return std::move(to).take_error();
    app.emit(*event, payload, *to);
    return nullptr;
  }
  return make_error("Command plugin:event|" + std::string(name) + " not found");
}

}  // namespace

result<ordered_json> run_shell_command(gtk_application& app, app_window& caller, std::string_view name,
                                       const json& args) {
  constexpr std::string_view prefix = "plugin:";
  const auto bar = name.find('|');
  if (name.substr(0, prefix.size()) != prefix || bar == std::string_view::npos)
    return make_error("Command " + std::string(name) + " not found");
  const auto service = name.substr(prefix.size(), bar - prefix.size());
  const auto command = name.substr(bar + 1);
  if (service == "window") return window_command(app, caller, command, args);
  if (service == "webview") return webview_command(app, caller, command, args);
  if (service == "event") return event_command(app, caller, command, args);
  if (service == "app" && command == "supports_multiple_windows") return ordered_json(true);
  return make_error("Command " + std::string(name) + " not found");
}

}  // namespace orvale::shell::gtk
