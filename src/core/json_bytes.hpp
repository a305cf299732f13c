// The fast road for JSON text that carries byte arrays. A song is tens of MB and its bytes travel
// as an array of numbers 0-255; building a DOM node per number costs far more time and memory
// than the bytes themselves. So arguments are split into their top-level members without
// building anything, a `bytes` array is decoded straight into a byte vector, and replies holding
// byte arrays are written straight into the output text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::json {

// One member of a JSON object: its key (unescaped) and the raw text of its value.
struct member {
  std::string key;
  std::string_view value;
};

// Splits `text`, which must be one JSON object (white space around it allowed), into its
// members in order, checking that the whole text is well-formed JSON. The values view `text`.
// The error is a description of the fault, e.g. "expected ':' at byte 7".
result<std::vector<member>> split_object(std::string_view text);

// Length of the one JSON value that starts `text` (leading white space included), or an error.
result<std::size_t> value_length(std::string_view text);

// The text of a JSON string value (raw, with its quotes), unescaped into UTF-8. Fails on bad
// escapes, unpaired surrogates and ill-formed UTF-8.
result<std::string> decode_string(std::string_view raw);

// A JSON array of integers 0-255 (raw text) as bytes. Integers only: no fraction, no exponent,
// no sign. The error names what was found: "expected a byte (an integer from 0 to 255) at
// index 3, found the number 256". The result may hold more capacity than bytes; the unused
// part is never written, so it costs address space only.
result<std::vector<std::uint8_t>> decode_byte_array(std::string_view raw);

// A short description of the raw JSON value for error texts: "null", "the boolean true",
// "the number 1.5", "the text \"abc\"", "an array", "an object".
std::string describe(std::string_view raw);

// Appends `bytes` as a compact JSON array of decimal numbers.
void append_byte_array(std::string& out, std::span<const std::uint8_t> bytes);

// Appends `text` as a JSON string (UTF-8 written as is; ill-formed UTF-8 becomes U+FFFD).
void append_string(std::string& out, std::string_view text);
// The same for a text already known to be well-formed UTF-8 (not checked again).
void append_valid_string(std::string& out, std::string_view text);
std::string quote(std::string_view text);

// The JSON road's text of a reply: `p.json` as it is, or, when `p.bytes` is set, the object in
// `p.json` with the member "bytes" appended last as an array of numbers.
std::string to_text(const payload& p);

}  // namespace orvale::json
