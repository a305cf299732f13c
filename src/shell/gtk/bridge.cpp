// The bridge: every page request arrives on the IPC scheme as one POST, is checked for its sender
// and answered exactly once, by the shell's own commands or by the command handler.
#include <memory>
#include <optional>

#include "shell/command_name.hpp"
#include "shell/gtk/app.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/ipc.hpp"
#include "shell/uri.hpp"

namespace orvale::shell::gtk {

using nlohmann::json;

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
                   {{"Access-Control-Allow-Origin", std::string(app_origin)}, {"Cache-Control", "no-store"}},
                   std::move(wire.tail));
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
                   {{"Access-Control-Allow-Origin", std::string(allow_origin)}, {"Cache-Control", "no-store"}},
                   std::move(wire.tail));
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

  if (is_shell_command(name)) {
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

}  // namespace orvale::shell::gtk
