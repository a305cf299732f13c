// Request and response helpers of the shell's custom schemes (WebKit URI scheme requests).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

namespace orvale::shell::gtk {

using header_list = std::vector<std::pair<std::string, std::string>>;

// Answers a scheme request with a body, followed by `tail` when it is not empty. Both are handed
// to the engine as they are (no copy into one buffer).
void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                    std::vector<std::uint8_t> body, const header_list& headers, std::vector<std::uint8_t> tail = {});

std::vector<std::uint8_t> text_body(std::string_view text);
// A request header, or nullptr.
const char* request_header(WebKitURISchemeRequest* request, const char* name);
// The request's method, "GET" when the engine names none.
const char* request_method(WebKitURISchemeRequest* request);
// CORS headers for an answer readable by `allowed_origin`.
header_list cors_headers(std::string_view allowed_origin);
// Reads a request body whole (the page's byte arrays arrive here).
std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request);

}  // namespace orvale::shell::gtk
