// The GTK + WebKitGTK application: windows by label, their web views, the shell's schemes and the
// bridge. Everything here runs on the main loop unless noted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "core/payload.hpp"
#include "shell/context.hpp"
#include "shell/options.hpp"
#include "shell/application.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/worker_pool.hpp"

namespace orvale::shell::gtk {

class gtk_application;

struct app_window {
  gtk_application* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;                     // owned by GTK as a toplevel
  WebKitWebView* view = nullptr;                   // owned by the window
  std::map<std::uint64_t, std::string> listeners;  // id -> event name, of the page now shown
  int min_width = 0, min_height = 0;
  bool resizable = true;  // by the user; the page may still set the size
  GdkWindowState state = GdkWindowState(0);
  bool always_on_top = false;
  bool ignore_cursor = false;
  bool on_black = false;  // a see-through window painted on black (nothing shows through)
  // The pointer press now held on the web view. A page asks for a window move from the press
  // itself, but the move only begins once the pointer has passed the toolkit's drag threshold:
  // begun at once, the window manager's grab would take the second press of a double click.
  struct held_press {
    bool down = false;
    bool repeated = false;          // the second or later press of a multiple click: never a move
    double x_root = 0, y_root = 0;  // where it went down
    double last_x_root = 0, last_y_root = 0;
    guint32 last_time = 0;    // of the latest event of the press
    bool move_asked = false;  // start_dragging came while it was held
  } press;
};

class exit_control final : public app_control {
 public:
  explicit exit_control(gtk_application& app) : app_(app) {}
  [[noreturn]] void exit(int status) override;

 private:
  gtk_application& app_;
};

class gtk_application final : public application {
 public:
  gtk_application(app_context context, start_options options, command_handler handler,
                  std::unique_ptr<file_dialogs> dialogs, std::unique_ptr<opener> opener,
                  std::unique_ptr<secret_store> secrets);
  ~gtk_application() override;

  [[noreturn]] void run() override;
  [[noreturn]] void exit_now(int status);
  // What exit_now runs once before the process ends (see app_builder::set_exit_hook).
  void set_exit_hook(void (*hook)()) { exit_hook_ = hook; }

  const app_context& context() const { return context_; }
  const services& shell_services() const { return services_; }

  result<app_window*> create_window(const window_config& config);
  app_window* find_window(std::string_view label);
  app_window* find_window(WebKitWebView* view);
  std::vector<app_window*> windows();

  // A web address a page opens in a new window: the user's browser.
  void open_external(const char* uri);

  // Asks a window to close: its page decides when it listens for "shell://close-requested".
  void request_close(app_window& window);
  void destroy_window(app_window& window);

  std::uint64_t add_listener(app_window& window, std::string event);
  void remove_listener(app_window& window, std::uint64_t id);
  // Delivers `event` to the matching listeners of `target`, or of every window when absent.
  void emit(const std::string& event, const nlohmann::json& payload, const app_window* target);

  // A reply that arrived while its handler was still running: answered at exit at the latest.
  struct pending_reply;
  void flush_pending();

 private:
  friend void on_window_destroyed(GtkWidget*, gpointer);
  static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_scheme(WebKitURISchemeRequest* request, gpointer self);
  static void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer self);
  void handle_ipc(WebKitURISchemeRequest* request);
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  void handle_message(WebKitWebView* view, WebKitUserMessage* message);
  // Runs one request of a checked sender, whichever road it came by; `deliver` sends the answer
  // back by that road, on the main loop, and only while the sending web view is still there.
  void dispatch(app_window& caller, WebKitWebView* view, const std::string& name, payload args,
                std::function<void(result<payload>)> deliver);
  void forget(app_window* window);
  void run_exit_hook();

  app_context context_;
  start_options options_;
  command_handler handler_;
  std::unique_ptr<file_dialogs> dialogs_;
  std::unique_ptr<opener> opener_;
  std::unique_ptr<secret_store> secrets_;
  exit_control exit_;
  worker_pool workers_;
  services services_;

  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<app_window>> windows_;
  std::uint64_t next_listener_ = 1;
  std::unordered_map<std::string, std::string> decompressed_;
  std::vector<std::shared_ptr<pending_reply>> in_dispatch_;
  bool exiting_ = false;
  void (*exit_hook_)() = nullptr;
  std::atomic_flag exit_hook_ran_;
};

// Click-through as the window's record says: an empty input shape lets the pointer reach what
// lies below, also for a window that is shown only later.
void apply_input_shape(app_window& window);

// start_dragging: moves the window from the primary press now held on its web view once the
// pointer has passed the drag threshold (at once when it already has). Without such a press,
// nothing: a click that has ended, or the second press of a double click, moves nothing.
void request_window_move(app_window& window);

// Size limits of a window as GTK hints: its minimum, or exactly this size when it is fixed.
void apply_size_hints(app_window& window, int width, int height);

// The shell's own commands ("plugin:..."), already granted, with the request's arguments. Runs on
// the main loop.
result<nlohmann::ordered_json> run_shell_command(gtk_application& app, app_window& caller, std::string_view name,
                                                 payload args);

}  // namespace orvale::shell::gtk
