/*
 * Reads the page's requests and writes the replies to them. The address yields the command name
 * and tells whether raw bytes may follow the JSON; the body is then split by its length prefix. A
 * reply becomes a small JSON object, or a length-prefixed header plus a separate tail when the
 * payload carries bytes. No state is kept between calls.
 */
#include "shell/ipc.hpp"

#include <cstring>

#include <nlohmann/json.hpp>

#include "shell/uri.hpp"

namespace orvale::shell {

namespace {
constexpr std::string_view invoke_prefix = "/invoke/";

// The whole query must be "bytes", with a fragment cut off first: "?bytes#x" counts, "?bytes=1"
// and "?a&bytes" do not.
bool asks_for_bytes(std::string_view uri) {
  const auto q = uri.find('?');
  if (q == std::string_view::npos) return false;
  auto query = uri.substr(q + 1);
  if (auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  return query == "bytes";
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}
}  // namespace

// Empty also when the name cannot be percent-decoded or is itself empty; is_ipc_invoke_address
// tells that last case from the others.
std::string ipc_command_name(std::string_view uri) {
  const auto path = local_uri_path(uri, ipc_scheme);
  if (!path || path->substr(0, invoke_prefix.size()) != invoke_prefix) return {};
  auto name = percent_decode(path->substr(invoke_prefix.size()));
  return name ? *name : std::string();
}

bool is_ipc_invoke_address(std::string_view uri) {
  const auto path = local_uri_path(uri, ipc_scheme);
  return path && path->substr(0, invoke_prefix.size()) == invoke_prefix &&
         percent_decode(path->substr(invoke_prefix.size())).has_value();
}

result<payload> read_ipc_arguments(std::string_view uri, std::vector<std::uint8_t> body) {
  if (body.size() < 4) return make_error("malformed request from the page");
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(body[i]) << (8 * i);
  // Subtracting is safe from wrapping because the size is at least 4 here: a body of 10 bytes
  // allows n up to 6.
  if (n > body.size() - 4) return make_error("malformed request from the page");
  payload args;
  args.json.assign(reinterpret_cast<const char*>(body.data()) + 4, n);
  if (args.json.empty()) args.json = "{}";
  const bool with_bytes = asks_for_bytes(uri);
  if (with_bytes) {
    // Reuse the body's storage for the bytes: a song is tens of MB.
    const std::size_t head = 4 + static_cast<std::size_t>(n);
    // The ranges may overlap, hence memmove. The JSON was copied out above, since this overwrites
    // it.
    std::memmove(body.data(), body.data() + head, body.size() - head);
    body.resize(body.size() - head);
    args.bytes = std::move(body);
  } else if (body.size() != 4 + static_cast<std::size_t>(n)) {
    return make_error("malformed request from the page");
  }
  return args;
}

ipc_reply write_ipc_error(std::string_view text) {
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw.
  const std::string out =
      nlohmann::json{{"error", text}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return {"application/json", std::vector<std::uint8_t>(out.begin(), out.end())};
}

ipc_reply write_ipc_reply(result<payload> value) {
  if (!value) return write_ipc_error(value.error_text());
  payload& p = value.value();
  if (!p.bytes) {
    // The JSON is spliced in as text, unparsed, so the command must supply one valid value.
    std::string out = "{\"ok\":";
    out += p.json.empty() ? std::string("null") : p.json;
    out += '}';
    return {"application/json", std::vector<std::uint8_t>(out.begin(), out.end())};
  }
  ipc_reply reply{"application/octet-stream", {}, std::move(*p.bytes)};
  reply.body.reserve(4 + p.json.size());
  put_u32(reply.body, static_cast<std::uint32_t>(p.json.size()));
  reply.body.insert(reply.body.end(), p.json.begin(), p.json.end());
  return reply;
}

}  // namespace orvale::shell
