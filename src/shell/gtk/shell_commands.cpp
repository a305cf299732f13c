// The shell's own window, web-view, event and application commands for the pages.
#include <algorithm>
#include <cmath>
#include <span>
#include <type_traits>

#include "shell/command_name.hpp"
#include "shell/gtk/app.hpp"
#include "shell/shell_args.hpp"

namespace orvale::shell::gtk {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A command's answer: any JSON-compatible value, or an error.
struct reply : result<ordered_json> {
  using result<ordered_json>::result;
  // Implicit, so that a function returning a reply can pass on a plain result, value or error,
  // with a bare return.
  reply(result<ordered_json> other) : result<ordered_json>(std::move(other)) {}
  // Lets a command return a bool, number, string or nullptr directly: nullptr becomes a successful
  // JSON null. The conditions keep JSON values and results away from this template, so that they
  // reach the constructors meant for them and an error is not taken for a value.
  template <class V, class = std::enable_if_t<std::is_constructible_v<ordered_json, V&&> &&
                                              !std::is_same_v<std::decay_t<V>, ordered_json> &&
                                              !std::is_base_of_v<result<ordered_json>, std::decay_t<V>>>>
  reply(V&& value) : result<ordered_json>(ordered_json(std::forward<V>(value))) {}
};

// Finds the window that the arguments name, which need not be the calling one. A missing label and
// an unknown label give different errors, and a successful result is never null.
result<app_window*> target(gtk_application& app, shell_args& args) {
  auto label = args.label();
  if (!label) return std::move(label).take_error();
  app_window* w = app.find_window(*label);
  if (!w) return make_error("window not found: " + *label);
  return w;
}

// GTK scale factors are whole numbers, so multiplying logical pixels by one stays exact.
int scale_of(app_window& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

// Rounds to whole pixels, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
ordered_json point(double x, double y) { return {{"x", std::lround(x)}, {"y", std::lround(y)}}; }
ordered_json extent(double width, double height) {
  return {{"width", std::lround(width)}, {"height", std::lround(height)}};
}

// A window's logical pixels as the physical ones the page is given.
ordered_json physical_point(app_window& w, int x, int y) { return point(x * scale_of(w), y * scale_of(w)); }
// A window of 800 by 600 logical pixels at scale 2 is reported as 1600 by 1200.
ordered_json physical_extent(app_window& w, int width, int height) {
  return extent(width * scale_of(w), height * scale_of(w));
}

// Uses the monitor's own scale, not that of the window asking: a 1920 by 1080 area at x 1920 with
// scale 2 is reported at x 3840 with size 3840 by 2160. No monitor gives JSON null, so callers may
// pass a lookup's result on unchecked.
ordered_json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area{}, work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  ordered_json m;
  // Both branches are spelled as JSON because the conditional needs one common type; a monitor
  // without a model gets a null name.
  m["name"] = model ? ordered_json(model) : ordered_json(nullptr);
  m["position"] = point(area.x * scale, area.y * scale);
  m["size"] = extent(area.width * scale, area.height * scale);
  m["workArea"] = {{"position", point(work.x * scale, work.y * scale)},
                   {"size", extent(work.width * scale, work.height * scale)}};
  m["scaleFactor"] = scale;
  return m;
}

// Before the window is realized it has no GDK window to locate, so the primary monitor stands in.
// That can be null, which monitor_json accepts.
GdkMonitor* monitor_of(app_window& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (native) return gdk_display_get_monitor_at_window(display, native);
  return gdk_display_get_primary_monitor(display);
}

// Some displays name no primary monitor; the first one is used then, and null is left only for a
// display with no monitors.
GdkMonitor* primary_monitor(app_window& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  return primary;
}

// Tests one bit of the stored state, which may hold several at once, such as maximized and
// fullscreen.
bool is_state(app_window& w, GdkWindowState flag) { return (w.state & flag) != 0; }

// The one way a page creates a window: plugin:window|create and plugin:webview|create_webview_window.
reply create_window(gtk_application& app, shell_args& args) {
  // Options, configuration and window are made in turn, and the first failure ends the command
  // with its own error.
  auto options = args.options();
  if (!options) return std::move(options).take_error();
  auto config = window_config_from_options(*options);
  if (!config) return std::move(config).take_error();
  auto created = app.create_window(*config);
  if (!created) return std::move(created).take_error();
  // The page gets null on success; nothing about the new window is in the answer.
  return nullptr;
}

// Commands of the application's windows as a whole, answered for the calling window.
struct app_wide_command {
  std::string_view name;
  // A plain function pointer, which a lambda without captures converts to; that is what allows the
  // tables to be constexpr.
  reply (*run)(gtk_application& app, app_window& caller, shell_args& args);
};

// Commands of one window, named by the argument "label".
struct window_command_entry {
  std::string_view name;
  // Here w is the window found by label, while app_wide_command passes the caller.
  reply (*run)(gtk_application& app, app_window& w, shell_args& args);
};

// Compares whole names in table order and returns the first match, or null. The pointer leads into
// a static table, so it stays valid.
template <class Entry>
const Entry* find_entry(std::span<const Entry> table, std::string_view name) {
  for (const Entry& e : table)
    if (e.name == name) return &e;
  return nullptr;
}

// Tells a command that is known but has no meaning here from one that is not found.
reply unsupported(std::string_view name) {
  return make_error("plugin:window|" + std::string(name) + " is not supported on this platform");
}

// A flag the page sets with {value: boolean}.
template <void (*apply)(app_window&, bool)>
reply set_flag(gtk_application&, app_window& w, shell_args& args) {
  // A missing or unusable value ends the command before anything is applied to the window.
  auto value = args.flag("value");
  if (!value) return std::move(value).take_error();
  apply(w, *value);
  return nullptr;
}

// This only asks the window manager. is_fullscreen answers from the stored window state, which is
// not touched here, so it need not change at once.
void fullscreen(app_window& w, bool on) {
  if (on) gtk_window_fullscreen(w.window);
  else gtk_window_unfullscreen(w.window);
}

// GTK has no getter for this setting, so the wish is stored for is_always_on_top to return.
void keep_above(app_window& w, bool on) {
  gtk_window_set_keep_above(w.window, on);
  w.always_on_top = on;
}

// The flag must be stored first, because apply_input_shape is given nothing but the window.
void ignore_cursor(app_window& w, bool on) {
  w.ignore_cursor = on;
  apply_input_shape(w);
}

GtkWidget* widget_of(app_window& w) { return GTK_WIDGET(w.window); }

// Searched before window_commands, so a name listed here wins over the same name there. No label
// is looked up for these; the caller supplies the display and scale where they are needed.
constexpr app_wide_command app_wide_commands[] = {
    {"get_all_windows",
     [](gtk_application& app, app_window&, shell_args&) -> reply {
       // Made an array explicitly, so that an empty list is sent as [] and not as null.
       ordered_json labels = ordered_json::array();
       for (app_window* w : app.windows()) labels.push_back(w->label);
       return labels;
     }},
    {"create", [](gtk_application& app, app_window&, shell_args& args) { return create_window(app, args); }},
    {"cursor_position",
     [](gtk_application&, app_window& caller, shell_args&) -> reply {
       GdkDisplay* display = gtk_widget_get_display(widget_of(caller));
       // The pointer of the default seat; its position is read in logical screen pixels and scaled
       // only in the answer.
       GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
       int x = 0, y = 0;
       gdk_device_get_position(pointer, nullptr, &x, &y);
       // The same point from the window's top left corner, asked of the display here rather
       // than by the page, whose own screen place costs it a synchronous message per read.
       int wx = 0, wy = 0;
       // With a GDK window the display gives the relative position itself. Without one it is a
       // subtraction: a pointer at 500, 300 and a window at 400, 250 give 100, 50. A pointer left
       // of or above the window gives negative numbers.
       if (GdkWindow* native = gtk_widget_get_window(widget_of(caller))) {
         gdk_window_get_device_position(native, pointer, &wx, &wy, nullptr);
       } else {
         int left = 0, top = 0;
         gtk_window_get_position(caller.window, &left, &top);
         wx = x - left, wy = y - top;
       }
       // The answer has the screen point as x and y and the point within the window under
       // "window", both scaled by the caller's factor.
       ordered_json at = physical_point(caller, x, y);
       at["window"] = physical_point(caller, wx, wy);
       return at;
     }},
    {"available_monitors",
     [](gtk_application&, app_window& caller, shell_args&) -> reply {
       GdkDisplay* display = gtk_widget_get_display(widget_of(caller));
       ordered_json all = ordered_json::array();
       // Each monitor is described with its own scale factor, so the entries of one answer can
       // differ in scale.
       for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
         all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
       return all;
     }},
    {"monitor_from_point",
     [](gtk_application&, app_window& caller, shell_args& args) -> reply {
       auto at = args.screen_point();
       if (!at) return std::move(at).take_error();
       // The point is divided by the caller's scale to compare it with GDK's logical geometry: x
       // 3000 at scale 2 is looked up as 1500.
       const int scale = scale_of(caller);
       GdkDisplay* display = gtk_widget_get_display(widget_of(caller));
       const int px = static_cast<int>(at->x / scale), py = static_cast<int>(at->y / scale);
       for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
         GdkMonitor* m = gdk_display_get_monitor(display, i);
         GdkRectangle r{};
         gdk_monitor_get_geometry(m, &r);
         // Right and bottom edges are left out, so a border belongs to one monitor: with widths of
         // 1920 side by side, x 1919 is on the first and x 1920 on the second.
         if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height) return monitor_json(m);
       }
       // A point outside every monitor is answered with null, not with an error.
       return nullptr;
     }},
    {"activity_name", [](gtk_application&, app_window&, shell_args&) { return unsupported("activity_name"); }},
    {"scene_identifier", [](gtk_application&, app_window&, shell_args&) { return unsupported("scene_identifier"); }},
};

// Run on the window that the label names. Entries written as "return call, nullptr" use the comma
// operator: the call is made first and the page gets null. "close" goes through request_close,
// while "destroy" calls destroy_window directly.
constexpr window_command_entry window_commands[] = {
    {"minimize",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return gtk_window_iconify(w.window), nullptr; }},
    {"unminimize",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return gtk_window_deiconify(w.window), nullptr; }},
    {"show",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return gtk_widget_show(widget_of(w)), nullptr; }},
    {"set_focus",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return gtk_window_present(w.window), nullptr; }},
    {"close", [](gtk_application& app, app_window& w, shell_args&) -> reply { return app.request_close(w), nullptr; }},
    {"destroy",
     [](gtk_application& app, app_window& w, shell_args&) -> reply { return app.destroy_window(w), nullptr; }},
    {"toggle_maximize",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       // A window that cannot be resized is left as it is, and the page still gets a successful
       // null.
       if (!w.resizable) return nullptr;
       if (gtk_window_is_maximized(w.window)) gtk_window_unmaximize(w.window);
       else gtk_window_maximize(w.window);
       return nullptr;
     }},
    {"start_dragging",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return request_window_move(w), nullptr; }},
    {"set_fullscreen", set_flag<fullscreen>},
    {"set_always_on_top", set_flag<keep_above>},
    {"set_ignore_cursor_events", set_flag<ignore_cursor>},
    {"is_fullscreen",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return is_state(w, GDK_WINDOW_STATE_FULLSCREEN); }},
    {"is_maximized",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       // gboolean is an int; without the cast the page would receive 1 or 0 instead of true or
       // false. The other GTK getters below are cast for the same reason.
       return static_cast<bool>(gtk_window_is_maximized(w.window));
     }},
    {"is_minimized",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return is_state(w, GDK_WINDOW_STATE_ICONIFIED); }},
    {"is_visible",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       // This is the widget's show flag, so a minimized window still counts as visible.
       return static_cast<bool>(gtk_widget_get_visible(widget_of(w)));
     }},
    {"is_focused",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       return static_cast<bool>(gtk_window_is_active(w.window));
     }},
    {"is_always_on_top", [](gtk_application&, app_window& w, shell_args&) -> reply { return w.always_on_top; }},
    {"is_decorated",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       return static_cast<bool>(gtk_window_get_decorated(w.window));
     }},
    {"is_resizable", [](gtk_application&, app_window& w, shell_args&) -> reply { return w.resizable; }},
    {"is_maximizable", [](gtk_application&, app_window& w, shell_args&) -> reply { return w.resizable; }},
    {"is_minimizable", [](gtk_application&, app_window&, shell_args&) -> reply { return true; }},
    {"is_closable",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       return static_cast<bool>(gtk_window_get_deletable(w.window));
     }},
    {"is_enabled",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       return static_cast<bool>(gtk_widget_get_sensitive(widget_of(w)));
     }},
    {"title",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       // GTK returns null for a window without a title, and a std::string must not be built from
       // null.
       const char* title = gtk_window_get_title(w.window);
       return std::string(title ? title : "");
     }},
    {"theme",
     [](gtk_application&, app_window&, shell_args&) -> reply {
       // Read from the application's GTK settings, so the answer is the same whichever window is
       // named. The final nullptr ends the property list.
       gboolean dark = FALSE;
       g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
       return dark ? "dark" : "light";
     }},
    {"scale_factor", [](gtk_application&, app_window& w, shell_args&) -> reply { return scale_of(w); }},
    {"outer_position",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       int x = 0, y = 0;
       // The frame includes the window manager's borders and title bar, which is what sets this
       // apart from inner_position. An unrealized window has no frame yet, so its GTK position is
       // used.
       if (GdkWindow* native = gtk_widget_get_window(widget_of(w))) {
         GdkRectangle frame{};
         gdk_window_get_frame_extents(native, &frame);
         x = frame.x, y = frame.y;
       } else {
         gtk_window_get_position(w.window, &x, &y);
       }
       return physical_point(w, x, y);
     }},
    {"inner_position",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       int x = 0, y = 0;
       // The origin is the top left corner of the window's own area, inside any frame that the
       // window manager adds.
       if (GdkWindow* native = gtk_widget_get_window(widget_of(w))) gdk_window_get_origin(native, &x, &y);
       else gtk_window_get_position(w.window, &x, &y);
       return physical_point(w, x, y);
     }},
    {"inner_size",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       int width = 0, height = 0;
       gtk_window_get_size(w.window, &width, &height);
       return physical_extent(w, width, height);
     }},
    {"outer_size",
     [](gtk_application&, app_window& w, shell_args&) -> reply {
       int width = 0, height = 0;
       gtk_window_get_size(w.window, &width, &height);
       if (GdkWindow* native = gtk_widget_get_window(widget_of(w))) {
         GdkRectangle frame{};
         gdk_window_get_frame_extents(native, &frame);
         // The larger value is taken for each side, so the outer size is never below the inner
         // one: 800 by 600 inside a frame of 810 by 635 gives 810 by 635.
         width = std::max(width, frame.width), height = std::max(height, frame.height);
       }
       return physical_extent(w, width, height);
     }},
    {"set_position",
     [](gtk_application&, app_window& w, shell_args& args) -> reply {
       // The scale is handed to the argument reader and the result goes to GTK without further
       // scaling, so value holds logical pixels.
       auto value = args.dimension("x", "y", scale_of(w));
       if (!value) return std::move(value).take_error();
       gtk_window_move(w.window, static_cast<int>(std::lround(value->a)), static_cast<int>(std::lround(value->b)));
       return nullptr;
     }},
    {"set_size",
     [](gtk_application&, app_window& w, shell_args& args) -> reply {
       auto value = args.dimension("width", "height", scale_of(w));
       if (!value) return std::move(value).take_error();
       // Zero and negative sizes are refused, whereas a positive size below the minimum is raised
       // to it: 200 by 100 with a minimum of 400 by 300 becomes 400 by 300.
       if (value->a <= 0 || value->b <= 0) return make_error("window size must be positive");
       const int width = std::max(static_cast<int>(std::lround(value->a)), w.min_width);
       const int height = std::max(static_cast<int>(std::lround(value->b)), w.min_height);
       // GTK keeps a resize within the window's size hints, so a fixed-size window needs its hints
       // set for the new size before the resize.
       if (!w.resizable) apply_size_hints(w, width, height);
       gtk_window_resize(w.window, width, height);
       return nullptr;
     }},
    {"current_monitor",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return monitor_json(monitor_of(w)); }},
    {"primary_monitor",
     [](gtk_application&, app_window& w, shell_args&) -> reply { return monitor_json(primary_monitor(w)); }},
};

// Looks in the application-wide table first and only then resolves the label, so those commands
// work without one. webview_command also calls this for the commands that both services share.
reply window_command(gtk_application& app, app_window& caller, std::string_view name, shell_args& args) {
  // Both names run the same entry, including its check for windows that cannot be resized.
  if (name == "internal_toggle_maximize") name = "toggle_maximize";
  // The entry type is written out because it cannot be deduced from an array passed as a span.
  if (auto* entry = find_entry<app_wide_command>(app_wide_commands, name)) return entry->run(app, caller, args);
  // The label is read before the name is looked up, so a request without one says so.
  auto found = target(app, args);
  if (!found) return std::move(found).take_error();
  if (auto* entry = find_entry<window_command_entry>(window_commands, name)) return entry->run(app, **found, args);
  return make_error("Command plugin:window|" + std::string(name) + " not found");
}

// Commands of a window's web view; each window holds exactly one, under the same label.
reply view_allocation(gtk_application& app, shell_args& args, bool size) {
  // The label is that of the window, whose single view is then measured; size chooses between its
  // extent and its position.
  auto found = target(app, args);
  if (!found) return std::move(found).take_error();
  GtkAllocation a{};
  // An allocation is measured from the enclosing GDK window, so the position is not a place on the
  // screen.
  gtk_widget_get_allocation(GTK_WIDGET((*found)->view), &a);
  return size ? physical_extent(**found, a.width, a.height) : physical_point(**found, a.x, a.y);
}

// These share the application-wide entry type, so no window is looked up for them; those acting on
// one view resolve the label themselves or through window_command. Note that "webview_close" runs
// the window command "destroy", not "close".
constexpr app_wide_command webview_commands[] = {
    {"create_webview_window",
     [](gtk_application& app, app_window&, shell_args& args) { return create_window(app, args); }},
    {"get_all_webviews",
     [](gtk_application& app, app_window&, shell_args&) -> reply {
       ordered_json all = ordered_json::array();
       // Both labels are the same string, since a view has no name of its own.
       for (app_window* w : app.windows()) all.push_back({{"label", w->label}, {"windowLabel", w->label}});
       return all;
     }},
    {"internal_toggle_devtools",
     [](gtk_application&, app_window&, shell_args&) -> reply {
       return make_error("the developer tools are not available");
     }},
    {"webview_close", [](gtk_application& app, app_window& caller,
                         shell_args& args) { return window_command(app, caller, "destroy", args); }},
    {"webview_show", [](gtk_application& app, app_window& caller,
                        shell_args& args) { return window_command(app, caller, "show", args); }},
    {"webview_position",
     [](gtk_application& app, app_window&, shell_args& args) { return view_allocation(app, args, false); }},
    {"webview_size",
     [](gtk_application& app, app_window&, shell_args& args) { return view_allocation(app, args, true); }},
};

reply webview_command(gtk_application& app, app_window& caller, std::string_view name, shell_args& args) {
  if (auto* entry = find_entry<app_wide_command>(webview_commands, name)) return entry->run(app, caller, args);
  return make_error("Command plugin:webview|" + std::string(name) + " not found");
}

// An emit_to target: a label, or {kind, label}.
result<app_window*> event_target(gtk_application& app, shell_args& args) {
  // Works like target() but reads the label through event_target(), which also accepts the object
  // form.
  auto label = args.event_target();
  if (!label) return std::move(label).take_error();
  app_window* w = app.find_window(*label);
  if (!w) return make_error("window not found: " + *label);
  return w;
}

reply event_command(gtk_application& app, app_window& caller, std::string_view name, shell_args& args) {
  // Read before the command is chosen, so all of them need an event name, and an unknown command
  // without one reports the missing name first.
  auto event = args.event_name();
  if (!event) return std::move(event).take_error();
  // Listeners are added and removed for the calling window; the answer is whatever add_listener
  // returns.
  if (name == "listen") return app.add_listener(caller, *event);
  if (name == "unlisten") {
    auto id = args.listener_id();
    if (!id) return std::move(id).take_error();
    app.remove_listener(caller, *id);
    return nullptr;
  }
  if (name != "emit" && name != "emit_to")
    return make_error("Command plugin:event|" + std::string(name) + " not found");
  // Stays null for "emit", which names no target; "emit_to" must find its window or fail before
  // the payload is parsed.
  const app_window* to = nullptr;
  if (name == "emit_to") {
    auto found = event_target(app, args);
    if (!found) return std::move(found).take_error();
    to = *found;
  }
  // The argument reader has checked the arguments as JSON; the event carries the payload as a
  // value of the JSON library, which refuses what it cannot hold (text that is not UTF-8).
  const json payload = json::parse(args.event_payload(), nullptr, false);
  // With exceptions turned off, a failed parse yields a discarded value, which must be caught here
  // before it is emitted.
  if (payload.is_discarded()) return make_error("invalid argument payload");
  app.emit(*event, payload, to);
  return nullptr;
}

}  // namespace

// Entry point for the shell's commands: splits the name into service and command, as in
// "plugin:window|title", and passes both on. The service functions return a reply, which adds no
// data of its own, so converting it to the plain result loses nothing.
result<ordered_json> run_shell_command(gtk_application& app, app_window& caller, std::string_view name,
                                       payload arguments) {
  shell_args args(name, std::move(arguments));
  const auto parts = split_shell_command(name);
  // A name that does not split and a service that is not known end with the same error text.
  if (!parts) return make_error("Command " + std::string(name) + " not found");
  const auto [service, command] = *parts;
  if (service == "window") return window_command(app, caller, command, args);
  if (service == "webview") return webview_command(app, caller, command, args);
  if (service == "event") return event_command(app, caller, command, args);
  // Built as JSON by hand because this function returns the plain result, without the conversions
  // of reply.
  if (service == "app" && command == "supports_multiple_windows") return ordered_json(true);
  return make_error("Command " + std::string(name) + " not found");
}

}  // namespace orvale::shell::gtk
