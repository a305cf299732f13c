// Address rules of the shell's own schemes: the app origin, the "asset" scheme for local files,
// and byte ranges. Toolkit-free so that they are tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orvale::shell {

inline constexpr std::string_view app_origin = "orvale://localhost";
inline constexpr std::string_view app_scheme = "orvale";
inline constexpr std::string_view asset_scheme = "asset";
inline constexpr std::string_view ipc_scheme = "orvale-ipc";

// True for an Origin header value naming the app origin exactly.
bool is_app_origin(std::string_view origin);
// True for the address of a page of the app origin ("orvale://localhost/...").
bool is_app_page(std::string_view uri);

// Where a navigation inside one of our windows may go. The windows hold the bridge, so they show
// the app's own pages and nothing else: another site would replace the app in a frameless window
// with no way back, and a local file shown as a page could read every other one. A frame's own
// inline document (about:srcdoc) is still its page's. The engine does not tell the navigation of
// a frame from that of the window, so the rule holds for both.
enum class navigation_verdict {
  stay,          // a page of the app origin
  open_outside,  // refused here; the user's browser or mail program opens it
  refuse,
};
navigation_verdict judge_navigation(std::string_view uri);
// True for the addresses handed to the desktop's default handler instead: http, https, mailto.
bool opens_outside(std::string_view uri);

// Decodes %XX escapes; nullopt for a malformed escape. "+" stays "+".
std::optional<std::string> percent_decode(std::string_view text);
// Percent-encodes every byte outside the unreserved set and "/".
std::string percent_encode_path(std::string_view path);

// The path part of an address of one of our schemes ("orvale://localhost/a?b" -> "/a"), still encoded.
// nullopt when the address is not "<scheme>://localhost/...".
std::optional<std::string_view> local_uri_path(std::string_view uri, std::string_view scheme);

// The local file named by an asset address. Refuses (error text) an address that is not of the
// asset scheme, a malformed escape, a NUL, a relative path and any ".." segment, also one that
// only appears after decoding (an encoded "." or "/").
result<std::string> asset_file_path(std::string_view uri);

// A "Range" header against a file of `size` bytes.
struct byte_range {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
  std::uint64_t length() const { return last - first + 1; }
};
enum class range_kind { whole, partial, unsatisfiable };
struct range_answer {
  range_kind kind = range_kind::whole;
  byte_range range;
};
// One range of the "bytes" unit: "a-b", "a-" or "-n". A header that cannot be read, of another
// unit or with several ranges is ignored (whole file), as HTTP allows.
range_answer parse_range(std::string_view header, std::uint64_t size);

}  // namespace orvale::shell
