// A value crossing the bridge between the page and the host.
//
// Byte arrays are the heavy traffic (a song is tens of MB), so a request or a reply can carry
// one byte array out of band: `json` then holds the rest of the object and `bytes` the array
// that belongs under the key "bytes". Over the JSON road (orvale-invoke, small replies) `bytes`
// is empty and any byte array sits inside `json` as an array of numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvale {

struct payload {
  std::string json = "{}";
  std::optional<std::vector<std::uint8_t>> bytes;
};

}  // namespace orvale
