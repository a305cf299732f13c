// The shell's schemes: the app origin (the embedded page) and "asset" (local files for fetch()
// and images), and the request and response helpers the bridge shares.
#include "shell/gtk/schemes.hpp"

#include <gio/gunixinputstream.h>

#include <optional>

#include "shell/gtk/app.hpp"
#include "shell/gtk/reply_stream.hpp"
#include "shell/asset_answer.hpp"
#include "shell/uri.hpp"

namespace orvale::shell::gtk {

// ---------------------------------------------------------------------------------------------
// Scheme answers

namespace {

// A GBytes that owns the vector's buffer: the bytes are not copied.
g_bytes_ptr adopt_bytes(std::vector<std::uint8_t> data) {
  // The vector object itself moves to the heap and is what the free function deletes, so its
  // buffer lives exactly as long as the GBytes.
  auto* heap = new std::vector<std::uint8_t>(std::move(data));
  return g_bytes_ptr(g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, heap));
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                    std::vector<std::uint8_t> body, const header_list& headers, std::vector<std::uint8_t> tail) {
  // Taken before the moves below, which leave both vectors empty.
  const gsize size = body.size() + tail.size();
  // release() passes each reference on to the stream, which drops it when it is finalized.
  std::vector<GBytes*> pieces{adopt_bytes(std::move(body)).release()};
  if (!tail.empty()) pieces.push_back(adopt_bytes(std::move(tail)).release());
  auto stream = g_object_ptr<GInputStream>::adopt(new_reply_stream(std::move(pieces)));
  auto response = g_object_ptr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  // The C setters need a terminated string, which a string_view does not promise.
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* list = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page reads the type from the header (the bridge tells its two reply forms apart by it).
  soup_message_headers_replace(list, "Content-Type", type.c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(list, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), list);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

std::vector<std::uint8_t> text_body(std::string_view text) { return {text.begin(), text.end()}; }

// The pointer belongs to the request's headers, so it must not be freed, nor kept after the
// request is gone.
const char* request_header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  return headers ? soup_message_headers_get_one(headers, name) : nullptr;
}

const char* request_method(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  return method ? method : "GET";
}

// The expose list is what lets page scripts read the range and length of an answer; Vary tells
// caches that the answer depends on the asking origin.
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
  // The header only sets capacity; the body's length comes from the loop below. A value that is
  // not a number parses as 0 and reserves nothing.
  if (const char* length = request_header(request, "Content-Length"))
    body.reserve(static_cast<std::size_t>(g_ascii_strtoull(length, nullptr, 10)));
  constexpr gsize chunk = 1 << 20;
  // Grows the body by 1 MiB, fills it and cuts it back to what arrived. A body of 2.5 MiB takes
  // three passes; one of exactly 2 MiB also takes three, the last reading 0 bytes.
  for (;;) {
    const std::size_t used = body.size();
    body.resize(used + chunk);
    gsize got = 0;
    GError* raw = nullptr;
    const gboolean ok = g_input_stream_read_all(stream.get(), body.data() + used, chunk, &got, nullptr, &raw);
    g_error_ptr failure(raw);
    body.resize(used + got);
    if (!ok) break;
    if (got < chunk) break;
  }
  return body;
}

// ---------------------------------------------------------------------------------------------
// The app origin: the embedded page.

void gtk_application::on_app_scheme(WebKitURISchemeRequest* request, gpointer self_data) {
  auto* self = static_cast<gtk_application*>(self_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const auto path = local_uri_path(uri ? uri : "", app_scheme);
  // Preflights are answered before the lookup, so they succeed for a path that names no asset too.
  if (std::string_view(request_method(request)) == "OPTIONS") {
    finish_request(request, 204, "text/plain", {}, cors_headers(app_origin));
    return;
  }
  // No local path, a path that does not decode and a path without an asset all end in the 404
  // below.
  const auto decoded = path ? percent_decode(*path) : std::nullopt;
  const embedded_asset* asset = decoded ? find_asset(self->context_.assets, *decoded) : nullptr;
  if (!asset) {
    finish_request(request, 404, "text/plain; charset=utf-8", text_body("not found"), cors_headers(app_origin));
    return;
  }
  // Each asset is decompressed on its first request and kept under its table path, so different
  // escapes of one path share an entry. A failure is not stored, and the next request tries again.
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
  // no-cache lets the engine store the answer but not reuse it without asking again.
  headers.emplace_back("Cache-Control", "no-cache");
  // text_body makes a copy because finish_request takes over the bytes it is given, while the
  // cached ones must stay for later requests.
  finish_request(request, 200, asset->content_type, text_body(cached->second), headers);
}

// ---------------------------------------------------------------------------------------------
// The asset scheme: local files for fetch() and images.

void gtk_application::on_asset_scheme(WebKitURISchemeRequest* request, gpointer) {
  // A missing URI becomes an empty one, left for answer_asset to judge along with the method and
  // the range.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* range = request_header(request, "Range");
  asset_answer answer = answer_asset(request_method(request), uri ? uri : "",
                                     range ? std::optional<std::string_view>(range) : std::nullopt);
  header_list headers = cors_headers(app_origin);
  headers.insert(headers.end(), answer.headers.begin(), answer.headers.end());
  // Without an open file the answer is already in memory and goes out through finish_request, as
  // on the app origin.
  if (!answer.whole) {
    finish_request(request, answer.status, answer.content_type, text_body(answer.body), headers);
    return;
  }
  // Streamed by the engine from the open file, which the stream closes.
  auto stream =
      g_object_ptr<GInputStream>::adopt(g_unix_input_stream_new(static_cast<int>(answer.whole.release()), TRUE));
  // Built here rather than by finish_request, which accepts only bytes in memory; the length
  // passed is the one announced in Content-Length below.
  auto response = g_object_ptr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.whole_size)));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* list = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(list, "Content-Type", answer.content_type.c_str());
  soup_message_headers_replace(list, "Content-Length", std::to_string(answer.whole_size).c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(list, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), list);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace orvale::shell::gtk
