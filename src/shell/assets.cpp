/*
 * Finds an embedded asset by request path and unpacks it. The lookup is a binary search, so it
 * relies on the table's order by path. The asset found points into the caller's table, while
 * unpacking returns a string of its own.
 */
#include "shell/assets.hpp"

#include <algorithm>

#include <brotli/decode.h>

namespace orvale::shell {

const embedded_asset* find_asset(std::span<const embedded_asset> assets, std::string_view request_path) {
  // The cut comes before the index rule, so "/?v=2" becomes "/" and then "/index.html".
  const auto end = request_path.find_first_of("?#");
  if (end != std::string_view::npos) request_path = request_path.substr(0, end);
  if (request_path.empty() || request_path == "/") request_path = "/index.html";
  const auto it = std::lower_bound(assets.begin(), assets.end(), request_path,
                                   [](const embedded_asset& a, std::string_view p) { return a.path < p; });
  // The search gives the first path not less than the request, which may be a different one.
  if (it == assets.end() || it->path != request_path) return nullptr;
  return &*it;
}

result<std::string> decompress_asset(const embedded_asset& asset) {
  std::string out;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return make_error("out of memory");
  std::size_t available_in = asset.size;
  const std::uint8_t* next_in = asset.data;
  BrotliDecoderResult status = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  char chunk[64 * 1024];
  // All input is supplied at the start, so a request for more input means truncated data; it ends
  // the loop and is reported as damage.
  while (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = sizeof chunk;
    auto* next_out = reinterpret_cast<std::uint8_t*>(chunk);
    status = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(chunk, sizeof chunk - available_out);
  }
  // Freed before the status check, so the error return does not leak it.
  BrotliDecoderDestroyInstance(state);
  if (status != BROTLI_DECODER_RESULT_SUCCESS)
    return make_error("embedded asset " + std::string(asset.path) + " is damaged");
  return out;
}

}  // namespace orvale::shell
