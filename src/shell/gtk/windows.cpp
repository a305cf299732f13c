// The application's windows: creation from a window configuration, their signals, and the
// records the shell commands read.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "shell/gtk/app.hpp"
#include "shell/gtk/bridge_script.hpp"
#include "shell/uri.hpp"
#include "shell/window_rules.hpp"

namespace orvale::shell::gtk {

app_window* gtk_application::find_window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label == label) return w.get();
  return nullptr;
}

app_window* gtk_application::find_window(WebKitWebView* view) {
  for (auto& w : windows_)
    if (w->view == view) return w.get();
  return nullptr;
}

std::vector<app_window*> gtk_application::windows() {
  std::vector<app_window*> out;
  for (auto& w : windows_) out.push_back(w.get());
  return out;
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  auto* window = static_cast<app_window*>(data);
  window->app->forget(window);
}

void gtk_application::forget(app_window* window) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w.get() == window; });
  if (it == windows_.end()) return;
  // The web view may outlive its window for a moment (requests still hold it): none of its
  // signals may reach the record that goes now.
  g_signal_handlers_disconnect_by_data(window->view, window);
  g_signal_handlers_disconnect_by_data(window->window, window);
  g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(GTK_WIDGET(window->window)), window);
  windows_.erase(it);
  // The last window gone ends the application, as a user closing it expects.
  if (windows_.empty() && !exiting_) exit_now(0);
}

namespace {

// Whether the web views would composite on a software GL: no GPU render node to draw with, or
// software rendering asked for. There the engine composites the whole window on the CPU for every
// frame, whatever changed (about 45 ms a frame for 1200 x 800 on one core), so a song's progress
// moving four times a second costs a fifth of a core; painting only what changed costs a tenth
// of that. With a GPU, compositing stays on; so it does for see-through windows (below).
bool software_rendering() {
  static const bool software = [] {
    const char* forced = g_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string_view(forced) != "0" && std::string_view(forced) != "false") return true;
    GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
    if (!dri) return true;
    bool render_node = false;
    while (const char* name = g_dir_read_name(dri))
      if (std::string_view(name).starts_with("renderD")) render_node = true;
    g_dir_close(dri);
    return !render_node;
  }();
  return software;
}

// A see-through window shows what lies behind it only while a compositing manager runs; without
// one the X server shows its transparent pixels as black. So the page is painted on black then
// (a style sheet of the user's level, above the page's own), the same pixels, and on a software
// GL without compositing, like the other windows. While it shows through it keeps compositing:
// painting only what changed never clears a pixel the page made transparent again, and the lyric
// line sung before would stay behind the next one.
WebKitUserStyleSheet* black_backdrop() {
  static WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new("html { background: #000 !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  return sheet;
}

void apply_see_through(app_window& w) {
  const bool on_black = !gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(w.window)));
  if (on_black != w.on_black) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(w.view);
    if (on_black) webkit_user_content_manager_add_style_sheet(content, black_backdrop());
    else webkit_user_content_manager_remove_style_sheet(content, black_backdrop());
    w.on_black = on_black;
  }
  if (software_rendering())
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(w.view),
        on_black ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
}

void on_composited_changed(GdkScreen*, gpointer data) { apply_see_through(*static_cast<app_window*>(data)); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<app_window*>(data);
  for (const auto& [id, event] : window->listeners)
    if (event == "shell://close-requested") {
      window->app->emit("shell://close-requested", nullptr, window);
      return TRUE;  // the page closes it with plugin:window|destroy
    }
  return FALSE;
}

// Focus changes reach the window's own page as "shell://focus-changed" (true: gained).
void on_active(GObject* object, GParamSpec*, gpointer data) {
  auto* window = static_cast<app_window*>(data);
  const bool active = gtk_window_is_active(GTK_WINDOW(object));
  window->app->emit("shell://focus-changed", active, window);
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<app_window*>(data)->state = event->new_window_state;
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Listeners belong to the page that registered them.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<app_window*>(data)->listeners.clear();
}

// The page closed itself (window.close(), or a driver closing the window): no question asked.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* window = static_cast<app_window*>(data);
  window->app->destroy_window(*window);
}

const char* target_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* target = action ? webkit_navigation_action_get_request(action) : nullptr;
  return target ? webkit_uri_request_get_uri(target) : nullptr;
}

void open_elsewhere(app_window* window, WebKitNavigationAction* action) {
  const char* uri = target_uri(action);
  if (uri && opens_outside(uri)) window->app->open_external(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // Pages open no windows of their own (ours come from plugin:webview|create_webview_window):
  // a web address they open in a new window (a payment page, a link with target _blank) goes to
  // the user's browser, never into a window that holds the bridge.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    open_elsewhere(static_cast<app_window*>(data), webkit_navigation_policy_decision_get_navigation_action(
                                                       WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Whatever starts it (a page script, a link, a link or file dropped on the window, which the
  // engine turns into a navigation of the window), a window never leaves the app: a web address
  // goes to the browser as above, anything else (a local file, data:, blob:, about:blank) is
  // refused, and the page that was there stays as it was.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = target_uri(action);
    const navigation_verdict verdict = judge_navigation(uri ? uri : "");
    if (verdict == navigation_verdict::stay) return FALSE;
    if (verdict == navigation_verdict::open_outside) static_cast<app_window*>(data)->app->open_external(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The primary press held on a web view, followed for start_dragging. Every event goes on to the
// page as well.
void begin_move(app_window& w) {
  w.press.move_asked = false;
  w.press.down = false;  // the window manager takes the pointer, and the release with it
  gtk_window_begin_move_drag(w.window, GDK_BUTTON_PRIMARY, static_cast<int>(std::lround(w.press.last_x_root)),
                             static_cast<int>(std::lround(w.press.last_y_root)), w.press.last_time);
}

bool past_threshold(app_window& w) {
  return gtk_drag_check_threshold(
      GTK_WIDGET(w.view), static_cast<int>(std::lround(w.press.x_root)), static_cast<int>(std::lround(w.press.y_root)),
      static_cast<int>(std::lround(w.press.last_x_root)), static_cast<int>(std::lround(w.press.last_y_root)));
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& press = static_cast<app_window*>(data)->press;
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  if (event->type == GDK_BUTTON_PRESS) {
    press = {};
    press.down = true;
    press.x_root = press.last_x_root = event->x_root;
    press.y_root = press.last_y_root = event->y_root;
    press.last_time = event->time;
  } else {
    // GTK follows the press of a double or triple click with this event of its own.
    press.repeated = true;
    press.move_asked = false;
  }
  return FALSE;
}

gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY) static_cast<app_window*>(data)->press = {};
  return FALSE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto& w = *static_cast<app_window*>(data);
  if (!w.press.down) return FALSE;
  w.press.last_x_root = event->x_root;
  w.press.last_y_root = event->y_root;
  w.press.last_time = event->time;
  if (w.press.move_asked && past_threshold(w)) begin_move(w);
  return FALSE;
}

// window.open(): the same, and no new web view.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  open_elsewhere(static_cast<app_window*>(data), action);
  return nullptr;
}

}  // namespace

void request_window_move(app_window& w) {
  if (!w.press.down || w.press.repeated) return;
  w.press.move_asked = true;
  // The pointer may have passed the threshold before the page's request came.
  if (past_threshold(w)) begin_move(w);
}

void apply_input_shape(app_window& w) {
  // Kept by GTK with the widget: applied now when the window is realized, else when it is
  // (setting it on the native window alone would be undone there).
  if (w.ignore_cursor) {
    g_unique_ptr<cairo_region_t, cairo_region_destroy> none(cairo_region_create());
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w.window), none.get());
  } else {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w.window), nullptr);
  }
}

void apply_size_hints(app_window& w, int width, int height) {
  GdkGeometry hints{};
  int mask = 0;
  if (w.resizable) {
    if (w.min_width || w.min_height) {
      hints.min_width = w.min_width;
      hints.min_height = w.min_height;
      mask = GDK_HINT_MIN_SIZE;
    }
  } else {
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(w.window, nullptr, mask ? &hints : nullptr, GdkWindowHints(mask));
}

result<app_window*> gtk_application::create_window(const window_config& config) {
  if (!valid_label(config.label))
    return make_error("invalid window label " + config.label + ": only letters, digits, -, /, : and _ are allowed");
  if (find_window(config.label)) return make_error("a window with the label " + config.label + " already exists");
  auto address = window_page_address(config.url);
  if (!address) return std::move(address).take_error();

  auto owned = std::make_unique<app_window>();
  app_window* w = owned.get();
  w->app = this;
  w->label = config.label;
  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w->window, config.title.c_str());
  gtk_window_set_default_size(w->window, static_cast<int>(config.width), static_cast<int>(config.height));
  w->min_width = static_cast<int>(config.min_width.value_or(0));
  w->min_height = static_cast<int>(config.min_height.value_or(0));
  w->resizable = config.resizable;
  // A fixed window is held by hints rather than by GTK's non-resizable mode, which would size it
  // to the web view's natural size instead of the size asked for.
  apply_size_hints(*w, static_cast<int>(config.width), static_cast<int>(config.height));
  gtk_window_set_decorated(w->window, config.decorations);
  if (config.always_on_top) {
    gtk_window_set_keep_above(w->window, TRUE);
    w->always_on_top = true;
  }
  if (config.skip_taskbar) {
    gtk_window_set_skip_taskbar_hint(w->window, TRUE);
    gtk_window_set_skip_pager_hint(w->window, TRUE);
  }
  if (!config.focus) gtk_window_set_focus_on_map(w->window, FALSE);
  if (config.center) {
    gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  } else if (config.x && config.y) {
    gtk_window_move(w->window, static_cast<int>(*config.x), static_cast<int>(*config.y));
  }
  if (config.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(w->window));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(w->window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(w->window), TRUE);
  }

  auto content = g_object_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string script = bridge_script(w->label);
  g_unique_ptr<WebKitUserScript, webkit_user_script_unref> user_script(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content.get(), user_script.get());

  auto settings = g_object_ptr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
  // The app origin is registered as local; without this WebKit gives local origins an opaque
  // origin, and no Blob the page makes (fetched song audio, covers, downloads) can be read back.
  webkit_settings_set_allow_file_access_from_file_urls(settings.get(), TRUE);
  // New-window requests all reach the policy handler, which never opens a window of ours.
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), FALSE);
  if (software_rendering())
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto policies = g_object_ptr<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content.get(), "settings", settings.get(), "website-policies", policies.get(),
                                         "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  if (config.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
    apply_see_through(*w);
    g_signal_connect(gtk_widget_get_screen(GTK_WIDGET(w->window)), "composited-changed",
                     G_CALLBACK(on_composited_changed), w);
  }
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

  g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), w);
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(on_state), w);
  g_signal_connect(w->window, "notify::is-active", G_CALLBACK(on_active), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_window_destroyed), w);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w);
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), w);
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_press), w);
  g_signal_connect(w->view, "button-release-event", G_CALLBACK(on_release), w);
  g_signal_connect(w->view, "motion-notify-event", G_CALLBACK(on_motion), w);
  g_signal_connect(w->view, "user-message-received", G_CALLBACK(&gtk_application::on_user_message), this);

  windows_.push_back(std::move(owned));
  webkit_web_view_load_uri(w->view, address->c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (config.visible) gtk_widget_show(GTK_WIDGET(w->window));
  return w;
}

void gtk_application::request_close(app_window& window) {
  // The same rule as a close from the window manager.
  gboolean handled = on_delete(GTK_WIDGET(window.window), nullptr, &window);
  if (!handled) destroy_window(window);
}

void gtk_application::destroy_window(app_window& window) { gtk_widget_destroy(GTK_WIDGET(window.window)); }

}  // namespace orvale::shell::gtk
