// The web-process half of the bridge's message road, loaded by the engine into every web process
// of the client. In the main frame of a page of the app origin it puts one function into the page's
// world, which the bridge script takes (and removes from the window) before any page script runs:
//
//   __orvaleShellRoad(command, argumentsJson, bytes, done)   bytes a Uint8Array (the request's) or false
//   done(failed, text, replyBytes)   text the reply's JSON, or the error text when failed; replyBytes
//                                    an ArrayBuffer or false; done returns true
//
// No value that crosses here is null or undefined: the engine's GLib layer tries to make an object
// of every value it wraps, and for null or undefined that throws a TypeError inside the engine, whose
// stack it symbolises at great cost (a third of the web process's time in a run of head reads).
//
// The call goes to the shell as one user message over the engine's own connection; bytes, of the
// request or of the reply, travel in a sealed memfd beside it, which the receiving side reads once
// (here: straight into the page's ArrayBuffer) and closes. The shell checks the sender of every
// message itself; the checks here only keep the function out of places that must not see it.
#include <unistd.h>

#include <cstring>
#include <string>

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include "shell/sealed_memfd.hpp"

namespace {

constexpr const char* road_name = "__orvaleShellRoad";
constexpr const char* app_page_prefix = "orvale://localhost/";

bool is_app_page(const char* uri) {
  return uri && std::strncmp(uri, app_page_prefix, std::strlen(app_page_prefix)) == 0;
}

struct call {
  JSCValue* done;
  JSCContext* context;
  std::string command;
};

// The page's buffer for the `n` bytes of the reply's memory file, or null when the descriptor is
// not what the shell sends: then the call fails rather than hand over bytes that someone could
// still change. The bytes are read straight into the page's buffer: one copy, cheaper than mapping
// the file and copying from the mapping (the engine's allocator cage will not take a buffer over
// memory of its own).
JSCValue* buffer_from(JSCContext* context, int fd, guint64 n) {
  if (!orvale::shell::is_sealed_memfd(fd, n)) return nullptr;
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(n), G_TYPE_NONE);
  g_object_unref(constructor);
  void* data = jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, nullptr) : nullptr;
  if (n && (!data || !orvale::shell::read_sealed_memfd(fd, data, n))) {
    g_object_unref(buffer);
    return nullptr;
  }
  return buffer;
}

void finish(call* c, const char* error, const char* json, JSCValue* bytes) {
  JSCValue* failed = jsc_value_new_boolean(c->context, error != nullptr);
  JSCValue* text = jsc_value_new_string(c->context, error ? error : json ? json : "");
  JSCValue* b = bytes ? g_object_ref(bytes) : jsc_value_new_boolean(c->context, FALSE);
  JSCValue* ignored =
      jsc_value_function_call(c->done, JSC_TYPE_VALUE, failed, JSC_TYPE_VALUE, text, JSC_TYPE_VALUE, b, G_TYPE_NONE);
  if (ignored) g_object_unref(ignored);
  g_object_unref(failed);
  g_object_unref(text);
  g_object_unref(b);
  g_object_unref(c->done);
  g_object_unref(c->context);
  delete c;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<call*>(data);
  const std::string unreachable = "Command " + c->command + " could not reach the desktop shell";
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(bsbt)"))) {
    if (reply) g_object_unref(reply);
    finish(c, unreachable.c_str(), nullptr, nullptr);
    return;
  }
  gboolean ok = FALSE, has_bytes = FALSE;
  const char* text = nullptr;
  guint64 n = 0;
  g_variant_get(params, "(b&sbt)", &ok, &text, &has_bytes, &n);
  if (!ok) {
    finish(c, text, nullptr, nullptr);
  } else if (!has_bytes) {
    finish(c, nullptr, text, nullptr);
  } else {
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    int fd = fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
    JSCValue* buffer = fd >= 0 ? buffer_from(c->context, fd, n) : nullptr;
    if (fd >= 0) close(fd);
    if (buffer) {
      finish(c, nullptr, text, buffer);
      g_object_unref(buffer);
    } else {
      finish(c, unreachable.c_str(), nullptr, nullptr);
    }
  }
  g_object_unref(reply);
}

void on_call(const char* command, const char* json, JSCValue* bytes, JSCValue* done, gpointer data) {
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
  if (!jsc_value_is_function(done)) {
    if (page) g_object_unref(page);
    return;
  }
  auto* c = new call{g_object_ref(done), g_object_ref(jsc_context_get_current()), command ? command : ""};
  if (!page) {
    const std::string unreachable = "Command " + c->command + " could not reach the desktop shell";
    finish(c, unreachable.c_str(), nullptr, nullptr);
    return;
  }
  // Whether the web view still shows a page of ours when the message arrives (a navigation may
  // have begun meanwhile) is the shell's to decide, for every message.
  // A message holds UTF-8 only; a text the engine could not give as such is mended as the scheme
  // road's encoder would (U+FFFD).
  char* name = g_utf8_make_valid(c->command.c_str(), -1);
  char* args = g_utf8_make_valid(json ? json : "{}", -1);
  // The request's bytes (a Uint8Array, or false) go in a sealed memory file of their own.
  gsize size = 0;
  int fd = -1;
  const bool has_bytes =
      jsc_value_is_typed_array(bytes) && jsc_value_typed_array_get_type(bytes) == JSC_TYPED_ARRAY_UINT8;
  if (has_bytes) {
    const void* data = jsc_value_typed_array_get_data(bytes, &size);
    fd = orvale::shell::sealed_memfd(data, size);
  }
  if (has_bytes && fd < 0) {
    const std::string failed = "Command " + c->command + " could not hand its bytes to the desktop shell";
    finish(c, failed.c_str(), nullptr, nullptr);
  } else {
    GVariant* params = g_variant_new("(ssbt)", name, args, has_bytes, static_cast<guint64>(size));
    WebKitUserMessage* message;
    if (fd >= 0) {
      // The list takes the descriptor and closes it with the message.
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);
      message = webkit_user_message_new_with_fd_list("orvale-invoke", params, fds);
      g_object_unref(fds);
    } else {
      message = webkit_user_message_new("orvale-invoke", params);
    }
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, c);
  }
  g_free(name);
  g_free(args);
  g_object_unref(page);
}

void free_weak(gpointer data) {
  auto* ref = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(ref);
  delete ref;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  // Frames inside a page and pages of other origins never get the function.
  if (!webkit_frame_is_main_frame(frame) || !is_app_page(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, page);
  JSCValue* function = jsc_value_new_function(context, road_name, G_CALLBACK(on_call), ref, free_weak, G_TYPE_NONE, 4,
                                              G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  // Deletable, so that the bridge script can take it off the window.
  jsc_value_object_define_property_data(global, road_name, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
