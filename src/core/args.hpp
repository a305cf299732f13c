// Reading a command's arguments by key. The arguments are one JSON object (raw text); a byte
// array may instead arrive beside it (`payload::bytes`, the binary road), and then stands for the
// key "bytes" under the same rules. Every failure is the one argument error text of the shell:
//   invalid args `{key}` for command `{command}`: {detail}
// with the detail "command {command} missing required key {key}" for an absent key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_bytes.hpp"
#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale {

class args_reader {
 public:
  args_reader(std::string_view command, payload args);

  // A JSON string.
  result<std::string> text(std::string_view key);
  // A JSON integer from 0 to 2^64-1 written without fraction or exponent.
  result<std::uint64_t> u64(std::string_view key);
  // The JSON literal true or false.
  result<bool> boolean(std::string_view key);
  // Any JSON number, as the nearest double; refused when it lies beyond a double's range.
  result<double> number(std::string_view key);
  // The raw JSON text of the value of `key`, of any kind; nullopt when the key is absent. The text
  // views the reader's own arguments: it lives as long as the reader and is not moved with it.
  result<std::optional<std::string_view>> value(std::string_view key);
  // A JSON array of integers 0-255 (or, for the key "bytes", the bytes that came beside the
  // arguments or in their sealed memory file). The bytes are moved out: ask once.
  result<request_bytes> bytes(std::string_view key);

  // Whether the request's road takes the reply's bytes as a sealed memory file (`payload::sealed`).
  bool sealed_reply() const { return args_.sealed_reply; }

  // The argument error text for `key` with `detail`.
  std::string error_text(std::string_view key, std::string_view detail) const;

 private:
  // The raw value of `key`, nullopt when absent; an error when the arguments are no object.
  result<std::optional<std::string_view>> find(std::string_view key);

  std::string command_;
  payload args_;
  bool split_ = false;
  std::optional<std::string> split_error_;
  std::vector<json::member> members_;
};

}  // namespace orvale
