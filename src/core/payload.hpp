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
#include <utility>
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
  // Bytes already in a sealed memory file, instead of `bytes`. In a reply (only to requests that
  // allow it, `sealed_reply`) the message road hands the descriptor to the page as it is, where a
  // vector would cost a buffer of ours and a copy into a memory file. In a request they are the
  // page's bytes as the message road brought them, which a command writes out of the memory file
  // without a buffer of its own.
  std::shared_ptr<const sealed_bytes> sealed = nullptr;
  // A request's: its road takes the reply's bytes as a sealed memory file.
  bool sealed_reply = false;
};

// A request's bytes as a command takes them: decoded from the JSON or carried beside it (`bytes`),
// or in the message road's sealed memory file (`sealed`, then `bytes` is empty).
struct request_bytes {
  std::vector<std::uint8_t> bytes;
  std::shared_ptr<const sealed_bytes> sealed = nullptr;

  request_bytes() = default;
  // Not explicit: a vector of bytes is a request's bytes as they stand.
  request_bytes(std::vector<std::uint8_t> b) : bytes(std::move(b)) {}
  explicit request_bytes(std::shared_ptr<const sealed_bytes> s) : sealed(std::move(s)) {}
};

}  // namespace orvale
