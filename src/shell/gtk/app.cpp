// The application: the web context with the shell's schemes, automation, listeners and events,
// the event loop and the exit.
#include "shell/gtk/app.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#if ORVALE_HAVE_SCRIPTED
#include "shell/scripted/logging_opener.hpp"
#endif

namespace orvale::shell::gtk {

using nlohmann::json;
using application_info_ptr = g_unique_ptr<WebKitApplicationInfo, webkit_application_info_unref>;

gtk_application::gtk_application(app_context context, start_options options, command_handler handler,
                                 std::unique_ptr<file_dialogs> dialogs, std::unique_ptr<opener> opener,
                                 std::unique_ptr<secret_store> secrets)
    : context_(std::move(context)),
      options_(std::move(options)),
      handler_(handler),
      dialogs_(std::move(dialogs)),
      opener_(std::move(opener)),
      secrets_(std::move(secrets)),
      exit_(*this),
      services_{*dialogs_, *opener_, *secrets_, exit_, workers_} {
  g_set_prgname("orvale");
  g_set_application_name(context_.product_name.c_str());

  auto icon = g_object_ptr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_data(context_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, app_context::icon_size,
                               app_context::icon_size, app_context::icon_size * 4, nullptr, nullptr));
  gtk_window_set_default_icon(icon.get());

  // The default context, with one change: its web processes let go of what they can spare
  // (caches of decoded pictures, styles and fonts, the script heap's garbage, the allocators'
  // unused pages) once they hold more than about 100 MB, looked at every 15 s. Left to itself
  // the engine waits for a share of the machine's memory (hundreds of MB), and a long session
  // (every page seen, hundreds of songs) keeps about 30 MB more. The data folders are the
  // default context's; like it, the context is held for the life of the program.
  {
    g_unique_ptr<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> memory(
        webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(memory.get(), 1024);
    webkit_memory_pressure_settings_set_strict_threshold(memory.get(), 0.9);
    webkit_memory_pressure_settings_set_conservative_threshold(memory.get(), 0.1);
    webkit_memory_pressure_settings_set_poll_interval(memory.get(), 15);
    web_context_ =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory.get(), nullptr));
  }
  // The bridge's web-process extension lives beside the program; without it the page's calls all
  // take the IPC scheme. Set before the first web view, whose web process loads it.
  if (g_char_ptr exe{g_file_read_link("/proc/self/exe", nullptr)}) {
    g_char_ptr folder{g_path_get_dirname(exe.get())};
    g_char_ptr extensions{g_build_filename(folder.get(), "web-extensions", nullptr)};
    webkit_web_context_set_web_extensions_directory(web_context_, extensions.get());
  }
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  // Pages of the app origin may play file:// media (the engine cannot play custom schemes).
  webkit_security_manager_register_uri_scheme_as_local(security, "orvale");
  for (const char* scheme : {"orvale", "asset", "orvale-ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(web_context_, "orvale", &on_app_scheme, this, nullptr);
  webkit_web_context_register_uri_scheme(web_context_, "asset", &on_asset_scheme, this, nullptr);
  webkit_web_context_register_uri_scheme(web_context_, "orvale-ipc", &on_ipc_scheme, this, nullptr);

  webkit_web_context_set_automation_allowed(web_context_, options_.automation);
  if (options_.automation) {
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       application_info_ptr info(webkit_application_info_new());
                       webkit_application_info_set_name(info.get(), "Orvale");
                       webkit_application_info_set_version(info.get(), 0, 1, 0);
                       webkit_automation_session_set_application_info(session, info.get());
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                                          auto* a = static_cast<gtk_application*>(app);
                                          app_window* main = a->find_window("main");
                                          if (!main && !a->windows_.empty()) main = a->windows_.front().get();
                                          return main ? main->view : nullptr;
                                        }),
                                        self);
                     }),
                     this);
  }
}

gtk_application::~gtk_application() = default;

void gtk_application::open_external(const char* uri) {
#if ORVALE_HAVE_SCRIPTED
  if (options_.automation && options_.opener_log) {
    // Under test the address is recorded, like the opener's targets, in the same log.
    (void)append_opener_log(*options_.opener_log, uri);
    return;
  }
#endif
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

std::uint64_t gtk_application::add_listener(app_window& window, std::string event) {
  const std::uint64_t id = next_listener_++;
  window.listeners.emplace(id, std::move(event));
  return id;
}

void gtk_application::remove_listener(app_window& window, std::uint64_t id) { window.listeners.erase(id); }

void gtk_application::emit(const std::string& event, const json& payload, const app_window* target) {
  for (auto& w : windows_) {
    if (target && w.get() != target) continue;
    for (const auto& [id, name] : w->listeners) {
      if (name != event) continue;
      const json detail = {{"event", event}, {"id", id}, {"payload", payload}};
      const std::string script = "window.dispatchEvent(new CustomEvent(\"orvale-shell-event\", {detail: " +
                                 detail.dump(-1, ' ', false, json::error_handler_t::replace) + "}));";
      webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  }
}

void gtk_application::run() {
  for (const auto& config : context_.windows) {
    auto created = create_window(config);
    if (!created) {
      std::fprintf(stderr, "Failed to setup app: %s\n", created.error_text().c_str());
      std::fflush(stderr);
      _exit(101);
    }
  }
  gtk_main();
  // gtk_main only returns if someone quits the loop: end as asked by nobody, cleanly.
  exit_now(0);
}

void gtk_application::exit_now(int status) {
  if (!g_main_context_is_owner(g_main_context_default()) && g_main_context_acquire(g_main_context_default()) == FALSE) {
    // From a worker: let the main loop do it, but never wait long for a busy loop.
    post_to_main([this, status] { exit_now(status); });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    run_exit_hook();
    std::fflush(stderr);
    _exit(status);
  }
  exiting_ = true;
  flush_pending();
  // Close the pages so that what they stored reaches the engine's storage, then give the engine
  // a moment; workers and open dialogs end with the process.
  for (app_window* w : windows()) gtk_widget_destroy(GTK_WIDGET(w->window));
  // At least one turn of the loop, however late this thread gets the processor back.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  do {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  // The display must have carried out every request made so far before the connection closes with
  // the process. Windows destroyed just before the last one (the lyric windows a close of the main
  // window closes first) may still wait in the client's output buffer, and the server would then
  // remove them together with the rest, in an order of its own: the main window first.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
  run_exit_hook();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void gtk_application::run_exit_hook() {
  if (exit_hook_ && !exit_hook_ran_.test_and_set()) exit_hook_();
}

void exit_control::exit(int status) { app_.exit_now(status); }

}  // namespace orvale::shell::gtk
