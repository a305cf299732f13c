// A value crossing the bridge between the page and the host.
//
// Byte arrays are the heavy traffic (a song is tens of MB), so a request or a reply can carry
// one byte array out of band: `json` then holds the rest of the object and `bytes` the array
// that belongs under the key "bytes". Over the JSON road (orvale-invoke, small replies) `bytes`
// is empty and any byte array sits inside `json` as an array of numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvale {

// An open descriptor of a sealed memory file and the count of bytes it holds (Linux); whoever
// makes one gives the deleter that closes it.
struct sealed_bytes {
  int fd = -1;
  std::uint64_t size = 0;
};

struct payload {
  std::string json = "{}";
  std::optional<std::vector<std::uint8_t>> bytes;
  // A reply's bytes already in a sealed memory file, instead of `bytes`: the message road hands the
  // descriptor to the page as it is, where a vector would cost a buffer of ours and a copy into a
  // memory file. Only in replies to requests that allow it (`sealed_reply`).
  std::shared_ptr<const sealed_bytes> sealed = nullptr;
  // A request's: its road takes the reply's bytes as a sealed memory file.
  bool sealed_reply = false;
};

}  // namespace orvale
