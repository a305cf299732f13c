#include "shell/gtk/app.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "core/os_error.hpp"
#include "core/shell_ipc.hpp"
#include "core/shell_mime.hpp"
#include "core/shell_uri.hpp"
#include "shell/gtk/bridge_script.hpp"

namespace orvale::shell::gtk {

using nlohmann::json;
using header_list = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------------------------------------
// Scheme answers

void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                    std::vector<std::uint8_t> body, const header_list& headers) {
  auto* heap = new std::vector<std::uint8_t>(std::move(body));
  const gsize size = heap->size();
  GBytes* bytes = g_bytes_new_with_free_func(heap->data(), size,
                                             [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
                                             heap);
  auto stream = g_object_ptr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto response = g_object_ptr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* list = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page reads the type from the header (the bridge tells its two reply forms apart by it).
  soup_message_headers_replace(list, "Content-Type", type.c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(list, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), list);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

namespace {

std::vector<std::uint8_t> text_body(std::string_view text) { return {text.begin(), text.end()}; }

const char* request_header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  return headers ? soup_message_headers_get_one(headers, name) : nullptr;
}

const char* request_method(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  return method ? method : "GET";
}

header_list cors_headers(std::string_view allowed_origin) {
  return {{"Access-Control-Allow-Origin", std::string(allowed_origin)},
          {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
          {"Access-Control-Allow-Headers", "Range, Content-Type"},
          {"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"},
          {"Vary", "Origin"}};
}

// Reads a request body whole (the page's byte arrays arrive here).
std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  auto stream = g_object_ptr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  if (const char* length = request_header(request, "Content-Length"))
    body.reserve(static_cast<std::size_t>(g_ascii_strtoull(length, nullptr, 10)));
  constexpr gsize chunk = 1 << 20;
  for (;;) {
    const std::size_t used = body.size();
    body.resize(used + chunk);
    gsize got = 0;
    GError* raw = nullptr;
    const gboolean ok = g_input_stream_read_all(stream.get(), body.data() + used, chunk, &got, nullptr, &raw);
    body.resize(used + got);
    if (!ok) {
      g_error_free(raw);
      break;
    }
    if (got < chunk) break;
  }
  return body;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The app origin: the embedded page.

void gtk_application::on_app_scheme(WebKitURISchemeRequest* request, gpointer self_data) {
  auto* self = static_cast<gtk_application*>(self_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const auto path = local_uri_path(uri ? uri : "", app_scheme);
  if (std::string_view(request_method(request)) == "OPTIONS") {
    finish_request(request, 204, "text/plain", {}, cors_headers(app_origin));
    return;
  }
  const auto decoded = path ? percent_decode(*path) : std::nullopt;
  const embedded_asset* asset = decoded ? find_asset(self->context_.assets, *decoded) : nullptr;
  if (!asset) {
    finish_request(request, 404, "text/plain; charset=utf-8", text_body("not found"), cors_headers(app_origin));
    return;
  }
  auto cached = self->decompressed_.find(std::string(asset->path));
  if (cached == self->decompressed_.end()) {
    auto bytes = decompress_asset(*asset);
    if (!bytes) {
      finish_request(request, 500, "text/plain; charset=utf-8", text_body(bytes.error_text()), {});
      return;
    }
    cached = self->decompressed_.emplace(std::string(asset->path), std::move(bytes.value())).first;
  }
  // The engine treats loads of a custom scheme as cross-origin (module scripts, fetch()).
  auto headers = cors_headers(app_origin);
  headers.emplace_back("Cache-Control", "no-cache");
  finish_request(request, 200, asset->content_type, text_body(cached->second), headers);
}

// ---------------------------------------------------------------------------------------------
// The asset scheme: local files for fetch() and images.

void gtk_application::on_asset_scheme(WebKitURISchemeRequest* request, gpointer) {
  const auto cors = cors_headers(app_origin);
  if (std::string_view(request_method(request)) == "OPTIONS") {
    finish_request(request, 204, "text/plain", {}, cors);
    return;
  }
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = asset_file_path(uri ? uri : "");
  if (!path) {
    finish_request(request, 403, "text/plain; charset=utf-8", text_body(path.error_text()), cors);
    return;
  }
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string text = ::stat(path->c_str(), &info) != 0 ? os_error_text(errno) : "not a file";
    finish_request(request, 404, "text/plain; charset=utf-8", text_body(text), cors);
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::string type(content_type_for(*path));
  header_list headers = cors;
  headers.emplace_back("Accept-Ranges", "bytes");
  headers.emplace_back("Cache-Control", "no-cache");

  const char* range_header = request_header(request, "Range");
  const range_answer range = range_header ? parse_range(range_header, size) : range_answer{};
  if (range.kind == range_kind::unsatisfiable) {
    headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    finish_request(request, 416, "text/plain; charset=utf-8", text_body("range not satisfiable"), headers);
    return;
  }
  if (range.kind == range_kind::whole) {
    // Streamed by the engine from the open file: no copy of a large song in memory.
    auto file = g_object_ptr<GFile>::adopt(g_file_new_for_path(path->c_str()));
    GError* raw = nullptr;
    auto stream = g_object_ptr<GFileInputStream>::adopt(g_file_read(file.get(), nullptr, &raw));
    if (!stream) {
      g_error_ptr failure(raw);
      finish_request(request, 404, "text/plain; charset=utf-8", text_body(error_text(failure.get())), cors);
      return;
    }
    auto response = g_object_ptr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(G_INPUT_STREAM(stream.get()), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    SoupMessageHeaders* list = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(list, "Content-Type", type.c_str());
    soup_message_headers_replace(list, "Content-Length", std::to_string(size).c_str());
    for (const auto& [name, value] : headers) soup_message_headers_append(list, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), list);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    return;
  }
  // A part is read into memory, at most 16 MiB of it; Content-Range says what was sent.
  constexpr std::uint64_t most = 16ull << 20;
  byte_range part = range.range;
  if (part.length() > most) part.last = part.first + most - 1;
  std::vector<std::uint8_t> body(static_cast<std::size_t>(part.length()));
  std::ifstream in(*path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(part.first));
  in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
  if (!in && !in.eof()) {
    finish_request(request, 500, "text/plain; charset=utf-8", text_body("the file could not be read"), cors);
    return;
  }
  body.resize(static_cast<std::size_t>(in.gcount()));
  if (body.empty() && part.length() > 0) {
    finish_request(request, 500, "text/plain; charset=utf-8", text_body("the file could not be read"), cors);
    return;
  }
  part.last = part.first + body.size() - 1;
  headers.emplace_back("Content-Range", "bytes " + std::to_string(part.first) + "-" + std::to_string(part.last) +
                                            "/" + std::to_string(size));
  finish_request(request, 206, type, std::move(body), headers);
}

// ---------------------------------------------------------------------------------------------
// The bridge: every page request arrives here as one POST.

struct gtk_application::pending_reply {
  g_object_ptr<WebKitURISchemeRequest> request;
  g_weak_ptr<WebKitWebView> view;
  bool dispatching = true;
  bool done = false;
  std::optional<result<payload>> early;

  gtk_application* app;

  pending_reply(gtk_application* a, WebKitURISchemeRequest* r, WebKitWebView* v)
      : request(g_object_ptr<WebKitURISchemeRequest>::ref(r)), view(v), app(a) {}

  void finish(result<payload> value) {
    if (done) return;
    done = true;
    // A late reply for a web view that has gone is dropped.
    auto alive = view.lock();
    if (!alive || !app->find_window(alive.get())) return;
    auto wire = write_ipc_reply(std::move(value));
    finish_request(request.get(), 200, wire.content_type, std::move(wire.body),
                   {{"Access-Control-Allow-Origin", std::string(app_origin)}, {"Cache-Control", "no-store"}});
  }
};

void gtk_application::flush_pending() {
  for (auto& p : in_dispatch_)
    if (p->early) p->finish(std::move(*p->early));
  in_dispatch_.clear();
}

void gtk_application::on_ipc_scheme(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<gtk_application*>(self)->handle_ipc(request);
}

void gtk_application::handle_ipc(WebKitURISchemeRequest* request) {
  const char* raw_uri = webkit_uri_scheme_request_get_uri(request);
  const std::string uri = raw_uri ? raw_uri : "";
  const std::string name = ipc_command_name(uri);
  const char* origin = request_header(request, "Origin");
  const std::string method = request_method(request);
  if (method == "OPTIONS") {
    finish_request(request, 204, "text/plain", {}, cors_headers(origin && is_app_origin(origin) ? app_origin : "null"));
    return;
  }
  auto answer_now = [&](ipc_reply wire, std::string_view allow_origin) {
    finish_request(request, 200, wire.content_type, std::move(wire.body),
                   {{"Access-Control-Allow-Origin", std::string(allow_origin)}, {"Cache-Control", "no-store"}});
  };

  // The sender must be a page of ours, checked for every request: the Origin of the request
  // (set by the engine, not by the page) and the page that the sending web view now shows.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  app_window* caller = view ? find_window(view) : nullptr;
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  const bool own = caller && origin && is_app_origin(origin) && page && is_app_page(page) && method == "POST";
  if (!own || !is_ipc_invoke_address(uri)) {
    // The refusal text is readable by the sender, whoever it is; nothing else is.
    answer_now(write_ipc_error("Command " + name + " not allowed by ACL"), origin && *origin ? origin : "*");
    return;
  }

  auto args = read_ipc_arguments(uri, read_body(request));
  if (!args) {
    answer_now(write_ipc_error(args.error_text()), app_origin);
    return;
  }

  if (name.rfind("plugin:", 0) == 0) {
    if (!is_granted(context_.grants, name, caller->label, true)) {
      answer_now(write_ipc_error("Command " + name + " not allowed by ACL"), app_origin);
      return;
    }
    json parsed = json::parse(args->json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) parsed = json::object();
    auto reply = run_shell_command(*this, *caller, name, parsed);
    if (!reply) {
      answer_now(write_ipc_error(reply.error_text()), app_origin);
      return;
    }
    // The caller may have destroyed its own window; the engine then drops the request itself.
    if (find_window(view))
      answer_now(write_ipc_reply(payload{reply->dump(-1, ' ', false, json::error_handler_t::replace), std::nullopt}),
                 app_origin);
    return;
  }

  auto pending = std::make_shared<pending_reply>(this, request, view);
  in_dispatch_.push_back(pending);
  // The answer may come from a worker: the request and the weak handle to its web view are
  // released on the main loop only, so the worker hands its reference over instead of keeping one.
  shell::reply answer([pending](result<payload> value) mutable {
    auto shared = std::make_shared<result<payload>>(std::move(value));
    post_to_main([pending = std::move(pending), shared] {
      if (pending->dispatching) {
        pending->early = std::move(*shared);
        return;
      }
      pending->finish(std::move(*shared));
    });
  });
  const bool handled = handler_(services_, name, std::move(*args), std::move(answer));
  pending->dispatching = false;
  std::erase(in_dispatch_, pending);
  if (!handled) {
    pending->finish(make_error("Command " + name + " not found"));
  } else if (pending->early) {
    pending->finish(std::move(*pending->early));
  }
}

// ---------------------------------------------------------------------------------------------
// The application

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

  GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                             app_context::icon_size, app_context::icon_size,
                                             app_context::icon_size * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);

  web_context_ = webkit_web_context_get_default();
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
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "Orvale");
                       webkit_application_info_set_version(info, 0, 1, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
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
  windows_.erase(it);
  // The last window gone ends the application, as a user closing it expects.
  if (windows_.empty() && !exiting_) exit_now(0);
}

namespace {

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

void open_elsewhere(app_window* window, WebKitNavigationAction* action) {
  WebKitURIRequest* target = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = target ? webkit_uri_request_get_uri(target) : nullptr;
  if (uri && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "mailto:")))
    window->app->open_external(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  // Pages open no windows of their own (ours come from plugin:webview|create_webview_window):
  // a web address they open in a new window (a payment page, a link with target _blank) goes to
  // the user's browser, never into a window that holds the bridge.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    open_elsewhere(static_cast<app_window*>(data),
                   webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A file dropped on a window would replace the app with that file, and nothing in the app
  // opens a local file as a page: media plays from file:// addresses without navigating.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* target = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = target ? webkit_uri_request_get_uri(target) : nullptr;
    if (uri && g_str_has_prefix(uri, "file:")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// window.open(): the same, and no new web view.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  open_elsewhere(static_cast<app_window*>(data), action);
  return nullptr;
}

std::string page_address(const std::string& url) {
  if (url.rfind("orvale://localhost/", 0) == 0) return url;
  std::string relative = url;
  while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
  return "orvale://localhost/" + relative;
}

bool valid_label(const std::string& label) {
  if (label.empty()) return false;
  return std::all_of(label.begin(), label.end(), [](unsigned char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

}  // namespace

void apply_input_shape(app_window& w) {
  // Kept by GTK with the widget: applied now when the window is realized, else when it is
  // (setting it on the native window alone would be undone there).
  if (w.ignore_cursor) {
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w.window), none);
    cairo_region_destroy(none);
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
  const bool absolute = config.url.find("://") != std::string::npos || config.url.rfind("data:", 0) == 0 ||
                        config.url.rfind("javascript:", 0) == 0;
  if (absolute && config.url.rfind("orvale://localhost/", 0) != 0)
    return make_error("window url must be a page of the application: " + config.url);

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

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = bridge_script(w->label);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  // The app origin is registered as local; without this WebKit gives local origins an opaque
  // origin, and no Blob the page makes (fetched song audio, covers, downloads) can be read back.
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  // New-window requests all reach the policy handler, which never opens a window of ours.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, "settings", settings, "website-policies", policies,
                                         "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_object_unref(policies);
  if (config.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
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

  windows_.push_back(std::move(owned));
  webkit_web_view_load_uri(w->view, page_address(config.url).c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (config.visible) gtk_widget_show(GTK_WIDGET(w->window));
  return w;
}

void gtk_application::open_external(const char* uri) {
  if (options_.automation && options_.opener_log) {
    // Under test the address is recorded, like the opener's targets.
    std::ofstream log(*options_.opener_log, std::ios::app);
    log << uri << '\n';
    return;
  }
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

void gtk_application::request_close(app_window& window) {
  // The same rule as a close from the window manager.
  gboolean handled = on_delete(GTK_WIDGET(window.window), nullptr, &window);
  if (!handled) destroy_window(window);
}

void gtk_application::destroy_window(app_window& window) { gtk_widget_destroy(GTK_WIDGET(window.window)); }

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
      webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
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
    std::fflush(stderr);
    _exit(status);
  }
  exiting_ = true;
  flush_pending();
  // Close the pages so that what they stored reaches the engine's storage, then give the engine
  // a moment; workers and open dialogs end with the process.
  for (app_window* w : windows()) gtk_widget_destroy(GTK_WIDGET(w->window));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (std::chrono::steady_clock::now() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void exit_control::exit(int status) { app_.exit_now(status); }

}  // namespace orvale::shell::gtk
