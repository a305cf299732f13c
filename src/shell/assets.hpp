// The page's build output, embedded in the binary Brotli-compressed, and the compiled manifest.
// The tables are generated at build time (tools/embed_assets.cpp); this side only looks them up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orvale::shell {

struct embedded_asset {
  std::string_view path;          // absolute at the app origin: "/index.html"
  std::string_view content_type;  // as served
  const unsigned char* data;      // Brotli-compressed
  std::size_t size;
};

// Everything the build compiles in: the assets sorted by path, the manifest text, the window
// icon (32 x 32 RGBA, rows from the top).
struct embedded_bundle {
  std::span<const embedded_asset> assets;
  std::string_view manifest_json;
  std::span<const unsigned char> icon_rgba;
};

// Defined by the generated source that the client links.
const embedded_bundle& compiled_bundle();

// The asset for a request path at the app origin ("/" names "/index.html"); query and fragment
// are ignored. nullptr when there is none. `assets` must be sorted by path.
const embedded_asset* find_asset(std::span<const embedded_asset> assets, std::string_view request_path);

// The served bytes of one asset.
result<std::string> decompress_asset(const embedded_asset& asset);

}  // namespace orvale::shell
