// The shell's schemes: the app origin (the embedded page) and "asset" (local files for fetch()
// and images), and the request and response helpers the bridge shares.
#include "shell/gtk/schemes.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "core/os_error.hpp"
#include "shell/gtk/app.hpp"
#include "shell/gtk/reply_stream.hpp"
#include "shell/mime.hpp"
#include "shell/uri.hpp"

namespace orvale::shell::gtk {

// ---------------------------------------------------------------------------------------------
// Scheme answers

namespace {

// A GBytes that owns the vector's buffer: the bytes are not copied.
g_bytes_ptr adopt_bytes(std::vector<std::uint8_t> data) {
  auto* heap = new std::vector<std::uint8_t>(std::move(data));
  return g_bytes_ptr(g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, heap));
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                    std::vector<std::uint8_t> body, const header_list& headers, std::vector<std::uint8_t> tail) {
  const gsize size = body.size() + tail.size();
  std::vector<GBytes*> pieces{adopt_bytes(std::move(body)).release()};
  if (!tail.empty()) pieces.push_back(adopt_bytes(std::move(tail)).release());
  auto stream = g_object_ptr<GInputStream>::adopt(new_reply_stream(std::move(pieces)));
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

}  // namespace orvale::shell::gtk
