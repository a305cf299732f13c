// The wire form of the page's requests to the shell and of their replies (see docs/bridge.md).
//   request:  POST orvale-ipc://localhost/invoke/<percent-encoded command>[?bytes]
//             body = u32 little-endian N, N bytes of JSON arguments, then the raw bytes if "?bytes"
//   reply:    application/json          {"ok": VALUE} | {"error": "TEXT"}
//             application/octet-stream  u32 little-endian N, N bytes of JSON, then the raw bytes
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::shell {

// The command named by a request address; empty when the address is not an invoke address.
std::string ipc_command_name(std::string_view uri);
// True for an invoke address whose command name can be read, also an empty one.
bool is_ipc_invoke_address(std::string_view uri);

// The arguments of one request: the JSON text and, when the address asks for it, the raw bytes.
result<payload> read_ipc_arguments(std::string_view uri, std::vector<std::uint8_t> body);

// A reply on the wire: `body`, then `tail`. A byte reply keeps the command's bytes in `tail` as
// they came (moved, never copied behind the header), and the transport sends the two parts as one.
struct ipc_reply {
  std::string content_type;
  std::vector<std::uint8_t> body;
  std::vector<std::uint8_t> tail;
};
ipc_reply write_ipc_reply(result<payload> value);
ipc_reply write_ipc_error(std::string_view text);

}  // namespace orvale::shell
