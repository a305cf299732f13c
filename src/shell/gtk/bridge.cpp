// The bridge: every page request arrives either on the IPC scheme as one POST or as a user message
// from the web-process extension, is checked for its sender and answered exactly once, by the
// shell's own commands or by the command handler, over the road it came by.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <gio/gunixfdlist.h>

#include "shell/command_name.hpp"
#include "shell/gtk/app.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/ipc.hpp"
#include "shell/sealed_memfd.hpp"
#include "shell/uri.hpp"

namespace orvale::shell::gtk {

using nlohmann::json;

namespace {

constexpr const char* invoke_message = "orvale-invoke";
constexpr const char* reply_message = "orvale-reply";

// A message carries UTF-8 text only.
std::string valid_text(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  g_char_ptr mended(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return mended.get();
}

// The page's bytes: the one descriptor of the message, taken from it, when it is a sealed memory
// file of the announced size; it is closed when the request is done with it. Nothing otherwise.
std::shared_ptr<const sealed_bytes> message_bytes(WebKitUserMessage* message, guint64 size) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds) return nullptr;
  int count = 0;
  g_unique_ptr<int, g_free> taken(g_unix_fd_list_steal_fds(fds, &count));
  if (count == 1 && is_sealed_memfd(taken.get()[0], size)) {
    return std::shared_ptr<const sealed_bytes>(new sealed_bytes{taken.get()[0], size}, [](const sealed_bytes* s) {
      close(s->fd);
      delete s;
    });
  }
  for (int i = 0; i < count; ++i) close(taken.get()[i]);
  return nullptr;
}

void reply_with(WebKitUserMessage* message, bool ok, std::string_view text, bool has_bytes, guint64 size,
                GUnixFDList* fds) {
  const std::string valid = valid_text(text);
  GVariant* params = g_variant_new("(bsbt)", ok, valid.c_str(), has_bytes, size);
  webkit_user_message_send_reply(message, fds ? webkit_user_message_new_with_fd_list(reply_message, params, fds)
                                              : webkit_user_message_new(reply_message, params));
}

// The reply of the message road: (ok, JSON or error text, has bytes, byte count), the bytes in
// the one descriptor of the message's list.
void send_message_reply(WebKitUserMessage* message, result<payload> value) {
  if (!value) {
    reply_with(message, false, value.error_text(), false, 0, nullptr);
    return;
  }
  payload& p = value.value();
  const std::string_view text = p.json.empty() ? std::string_view("null") : std::string_view(p.json);
  if (p.sealed) {
    // The command's own sealed memory file goes as it is; the list keeps a duplicate of it.
    auto fds = g_object_ptr<GUnixFDList>::adopt(g_unix_fd_list_new());
    if (g_unix_fd_list_append(fds.get(), p.sealed->fd, nullptr) < 0) {
      reply_with(message, false, "could not hand the reply's bytes to the page", false, 0, nullptr);
      return;
    }
    reply_with(message, true, text, true, p.sealed->size, fds.get());
    return;
  }
  if (!p.bytes) {
    reply_with(message, true, text, false, 0, nullptr);
    return;
  }
  int fd = sealed_memfd(p.bytes->data(), p.bytes->size());
  if (fd < 0) {
    reply_with(message, false, std::string("could not hand the reply's bytes to the page: ") + std::strerror(errno),
               false, 0, nullptr);
    return;
  }
  // The list takes the descriptor; it is closed with the message once sent.
  auto fds = g_object_ptr<GUnixFDList>::adopt(g_unix_fd_list_new_from_array(&fd, 1));
  reply_with(message, true, text, true, p.bytes->size(), fds.get());
}

}  // namespace

struct gtk_application::pending_reply {
  std::function<void(result<payload>)> deliver;
  g_weak_ptr<WebKitWebView> view;
  bool dispatching = true;
  bool done = false;
  std::optional<result<payload>> early;

  gtk_application* app;

  pending_reply(gtk_application* a, WebKitWebView* v, std::function<void(result<payload>)> d)
      : deliver(std::move(d)), view(v), app(a) {}

  void finish(result<payload> value) {
    if (done) return;
    done = true;
    // A late reply for a web view that has gone is dropped.
    auto alive = view.lock();
    if (!alive || !app->find_window(alive.get())) return;
    deliver(std::move(value));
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
  auto held = g_object_ptr<WebKitURISchemeRequest>::ref(request);
  dispatch(*caller, view, name, std::move(*args), [held = std::move(held)](result<payload> value) {
    auto wire = write_ipc_reply(std::move(value));
    finish_request(held.get(), 200, wire.content_type, std::move(wire.body),
                   {{"Access-Control-Allow-Origin", std::string(app_origin)}, {"Cache-Control", "no-store"}},
                   std::move(wire.tail));
  });
}

gboolean gtk_application::on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
  const char* name = webkit_user_message_get_name(message);
  if (!name || std::strcmp(name, invoke_message) != 0) return FALSE;
  static_cast<gtk_application*>(self)->handle_message(view, message);
  return TRUE;
}

void gtk_application::handle_message(WebKitWebView* view, WebKitUserMessage* message) {
  auto held = g_object_ptr<WebKitUserMessage>::ref(message);
  auto deliver = [held = std::move(held)](result<payload> value) { send_message_reply(held.get(), std::move(value)); };
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ssbt)"))) {
    deliver(make_error("malformed request from the page"));
    return;
  }
  const char* name = nullptr;
  const char* json = nullptr;
  gboolean has_bytes = FALSE;
  guint64 size = 0;
  g_variant_get(params, "(&s&sbt)", &name, &json, &has_bytes, &size);
  // The same sender rule as the scheme's, for every message: a window of ours whose web view now
  // shows a page of the app origin. The web process's own checks are not trusted for this.
  app_window* caller = find_window(view);
  const char* page = webkit_web_view_get_uri(view);
  if (!caller || !page || !is_app_page(page)) {
    deliver(make_error("Command " + std::string(name) + " not allowed by ACL"));
    return;
  }
  payload args{*json ? std::string(json) : std::string("{}"), std::nullopt};
  // This road hands a command's sealed memory file to the page as it is.
  args.sealed_reply = true;
  if (has_bytes) {
    // The page's bytes stay in the one sealed memory file of the message, which the command reads.
    args.sealed = message_bytes(message, size);
    if (!args.sealed) {
      deliver(make_error("malformed request from the page"));
      return;
    }
  }
  dispatch(*caller, view, name, std::move(args), std::move(deliver));
}

void gtk_application::dispatch(app_window& caller, WebKitWebView* view, const std::string& name, payload args,
                               std::function<void(result<payload>)> deliver) {
  auto pending = std::make_shared<pending_reply>(this, view, std::move(deliver));
  if (is_shell_command(name)) {
    if (!is_granted(context_.grants, name, caller.label, true)) {
      pending->finish(make_error("Command " + name + " not allowed by ACL"));
      return;
    }
    auto reply = run_shell_command(*this, caller, name, std::move(args));
    // The caller may have destroyed its own window; its reply is then dropped.
    if (!reply) pending->finish(std::move(reply).take_error());
    else pending->finish(payload{reply->dump(-1, ' ', false, json::error_handler_t::replace), std::nullopt});
    return;
  }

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
  const bool handled = handler_(services_, name, std::move(args), std::move(answer));
  pending->dispatching = false;
  std::erase(in_dispatch_, pending);
  if (!handled) {
    pending->finish(make_error("Command " + name + " not found"));
  } else if (pending->early) {
    pending->finish(std::move(*pending->early));
  }
}

}  // namespace orvale::shell::gtk
