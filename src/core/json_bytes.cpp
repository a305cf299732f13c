/*
 * Checks, takes apart and writes JSON text without building a tree, with extra speed for arrays of
 * byte values. The scanners call each other and pass offsets into one text: each gets the start of
 * a value and returns the offset just past it, or an error naming the byte where it stopped.
 * Splitting an object and measuring a value rest on that scan, and only keys or texts that are
 * asked for get decoded afterwards. Writing goes the other way, appending to a string the caller
 * owns. The only shared state is a constant table of decimal digits.
 */
#include "core/json_bytes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core/text.hpp"

namespace orvale::json {

namespace {

// JSON allows just these four; std::isspace would also let through vertical tab and form feed.
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives s.size() when only whitespace is left, so callers must test the offset before they read
// s[i].
std::size_t skip_ws(std::string_view s, std::size_t i) {
  while (i < s.size() && is_ws(s[i])) ++i;
  return i;
}

error fault(const char* what, std::size_t at) {
  return make_error(std::string(what) + " at byte " + std::to_string(at));
}

// Each scanner takes the text and a start offset and returns the offset just past the value.
result<std::size_t> scan_value(std::string_view s, std::size_t i, int depth);

// Checks the form only: escapes must be well formed, but surrogate pairs and UTF-8 are left to
// decode_string. The returned offset is past the closing quote.
result<std::size_t> scan_string(std::string_view s, std::size_t i) {
  // s[i] == '"'
  ++i;
  while (true) {
    // Jump to the next quote, backslash or control character.
    while (i < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++i;
    }
    if (i >= s.size()) return fault("unterminated text", i);
    char c = s[i];
    if (c == '"') return i + 1;
    // The inner loop stops at a quote, a backslash or a byte below 0x20. The first two are told
    // apart here, so what remains is a raw control character, which JSON wants escaped.
    if (c != '\\') return fault("control character in text", i);
    if (i + 1 >= s.size()) return fault("unterminated text", i);
    char e = s[i + 1];
    if (e == 'u') {
      // The escape takes six characters, backslash and `u` included, and all must lie inside the
      // text before the digits are read.
      if (i + 6 > s.size()) return fault("bad \\u escape", i);
      for (std::size_t k = i + 2; k < i + 6; ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return fault("bad \\u escape", i);
      }
      i += 6;
    } else if (std::strchr("\"\\/bfnrt", e) && e != '\0') {
      i += 2;
    } else {
      return fault("bad escape", i);
    }
  }
}

result<std::size_t> scan_number(std::string_view s, std::size_t i) {
  std::size_t start = i;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || !is_digit(s[i])) return fault("bad number", start);
  // A leading zero ends the integer part. For "01" the scan stops after the "0", and the caller
  // then fails on the "1" where it expects a separator or the end.
  if (s[i] == '0') {
    ++i;
  } else {
    while (i < s.size() && is_digit(s[i])) ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (i >= s.size() || !is_digit(s[i])) return fault("bad number", start);
    while (i < s.size() && is_digit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= s.size() || !is_digit(s[i])) return fault("bad number", start);
    while (i < s.size() && is_digit(s[i])) ++i;
  }
  return i;
}

// Needs i <= s.size(), else substr throws; scan_value has checked that. A text cut short, such as
// "tru", compares unequal and fails. Letters after the word are left for the caller to reject.
result<std::size_t> scan_literal(std::string_view s, std::size_t i, std::string_view word) {
  if (s.substr(i, word.size()) != word) return fault("unexpected character", i);
  return i + word.size();
}

// Bounds the recursion, and with it the use of the thread's stack. The outermost value has depth
// 0, so a value at depth 512 is still scanned and one at 513 fails.
constexpr int max_depth = 512;

// Length of a plain unsigned integer without leading zeros at `i` ("0", "7", "255", ...) that
// ends before `end`; 0 when there is none. The hot loop of byte arrays.
inline std::size_t plain_integer(const char* p, const char* end) {
  const char* q = p;
  if (q >= end || *q < '0' || *q > '9') return 0;
  // A zero stands alone: "07" gives 1, and the caller sees that a digit follows instead of ',' or
  // ']'.
  if (*q == '0') return 1;
  ++q;
  while (q < end && *q >= '0' && *q <= '9') ++q;
  return static_cast<std::size_t>(q - p);
}

// Precondition: s[i] is the '['. An empty array is settled before the loop, so inside it an
// element is required and "[1,]" fails at the bracket.
result<std::size_t> scan_array(std::string_view s, std::size_t i, int depth) {
  ++i;  // '['
  i = skip_ws(s, i);
  if (i < s.size() && s[i] == ']') return i + 1;
  const char* base = s.data();
  const char* end = base + s.size();
  while (true) {
    // Fast lane for the common element: a plain integer followed directly by ',' or ']'.
    std::size_t n = plain_integer(base + i, end);
    // Anything else, such as "12.5", "-1" or "7 ,", goes to the full scanner from the same offset,
    // as i has not moved yet. The bounds test here also makes the read of s[i] after the branches
    // valid.
    if (n > 0 && i + n < s.size() && (s[i + n] == ',' || s[i + n] == ']')) {
      i += n;
    } else {
      auto value_end = scan_value(s, i, depth + 1);
      if (!value_end) return value_end;
      i = skip_ws(s, *value_end);
      if (i >= s.size()) return fault("unterminated array", i);
    }
    if (s[i] == ']') return i + 1;
    if (s[i] != ',') return fault("expected ',' or ']'", i);
    ++i;
    if (i < s.size() && is_ws(s[i])) i = skip_ws(s, i);
  }
}

// Precondition: s[i] is the '{'. Keys are scanned but not decoded or compared, so duplicates pass.
// After a comma the loop demands a key, which rejects "{\"a\":1,}".
result<std::size_t> scan_object(std::string_view s, std::size_t i, int depth) {
  ++i;  // '{'
  i = skip_ws(s, i);
  if (i < s.size() && s[i] == '}') return i + 1;
  while (true) {
    if (i >= s.size() || s[i] != '"') return fault("expected a key", i);
    auto key_end = scan_string(s, i);
    if (!key_end) return key_end;
    i = skip_ws(s, *key_end);
    if (i >= s.size() || s[i] != ':') return fault("expected ':'", i);
    auto end = scan_value(s, i + 1, depth + 1);
    if (!end) return end;
    i = skip_ws(s, *end);
    if (i >= s.size()) return fault("unterminated object", i);
    if (s[i] == '}') return i + 1;
    if (s[i] != ',') return fault("expected ',' or '}'", i);
    i = skip_ws(s, i + 1);
  }
}

// Skips leading whitespace, then picks the scanner by the first character. Arrays and objects get
// the depth unchanged and add one for their own elements, so the limit is tested once per nested
// value, here.
result<std::size_t> scan_value(std::string_view s, std::size_t i, int depth) {
  if (depth > max_depth) return fault("too deeply nested", i);
  i = skip_ws(s, i);
  if (i >= s.size()) return fault("expected a value", i);
  switch (s[i]) {
    case '{': return scan_object(s, i, depth);
    case '[': return scan_array(s, i, depth);
    case '"': return scan_string(s, i);
    case 't': return scan_literal(s, i, "true");
    case 'f': return scan_literal(s, i, "false");
    case 'n': return scan_literal(s, i, "null");
    default:
      if (s[i] == '-' || is_digit(s[i])) return scan_number(s, i);
      return fault("unexpected character", i);
  }
}

// Expects a code point up to 0x10FFFF that is no surrogate; decode_string sorts those out first.
// Example: 0x20AC falls in the three-byte range and gives 0xE2, 0x82, 0xAC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length test matters because substr near the end of a text yields fewer than four characters.
bool is_hex4(std::string_view s) {
  return s.size() == 4 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Call only after is_hex4 has accepted the digits: the last branch takes whatever is left for 'A'
// to 'F'. Example: "00e9" gives 0xE9.
unsigned hex4(std::string_view s) {
  unsigned v = 0;
  for (char c : s.substr(0, 4)) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
    else v |= static_cast<unsigned>(c - 'A' + 10);
  }
  return v;
}

// "0".."255" for every byte, so encoding is one table look-up and copy per byte.
struct digit_table {
  std::array<std::array<char, 4>, 256> text{};  // digits, then the length in the last slot
  digit_table() {
    for (int v = 0; v < 256; ++v) {
      std::string d = std::to_string(v);
      std::memcpy(text[v].data(), d.data(), d.size());
      text[v][3] = static_cast<char>(d.size());
    }
  }
};
const digit_table digits;

}  // namespace

// The result is an end offset counted from the start of `text`, so leading whitespace is included
// and what follows the value is not looked at: " 12 x" gives 3.
result<std::size_t> value_length(std::string_view text) {
  auto end = scan_value(text, 0, 0);
  if (!end) return end;
  return *end;
}

// Gives the members in the order written, duplicates kept, each with its decoded key and the raw
// text of its value. In `{"a": [1, 2] }` the value runs from offset 6 to 12, which is `[1, 2]`
// without the space around it. Unlike value_length, this refuses anything but whitespace after the
// closing brace.
result<std::vector<member>> split_object(std::string_view s) {
  std::size_t i = skip_ws(s, 0);
  if (i >= s.size()) return make_error("expected a JSON object, found nothing");
  if (s[i] != '{') {
    // The value is scanned before it is described, so malformed text reports its syntax error, and
    // describe gets exactly one complete value.
    auto end = scan_value(s, i, 0);
    if (!end) return std::move(end).take_error();
    return make_error("expected a JSON object, found " + describe(s.substr(i, *end - i)));
  }
  std::vector<member> members;
  ++i;
  i = skip_ws(s, i);
  if (i < s.size() && s[i] == '}') {
    ++i;
  } else {
    while (true) {
      if (i >= s.size() || s[i] != '"') return fault("expected a key", i);
      auto key_end = scan_string(s, i);
      if (!key_end) return std::move(key_end).take_error();
      auto key = decode_string(s.substr(i, *key_end - i));
      if (!key) return make_error(key.error_text() + " in a key at byte " + std::to_string(i));
      i = skip_ws(s, *key_end);
      if (i >= s.size() || s[i] != ':') return fault("expected ':'", i);
      std::size_t value_start = skip_ws(s, i + 1);
      // Depth 1, as scan_object would pass for a member of an outermost object, so both ways in
      // have the same nesting limit.
      auto end = scan_value(s, value_start, 1);
      if (!end) return std::move(end).take_error();
      members.push_back({std::move(key.value()), s.substr(value_start, *end - value_start)});
      i = skip_ws(s, *end);
      if (i >= s.size()) return fault("unterminated object", i);
      if (s[i] == '}') {
        ++i;
        break;
      }
      if (s[i] != ',') return fault("expected ',' or '}'", i);
      i = skip_ws(s, i + 1);
    }
  }
  i = skip_ws(s, i);
  if (i != s.size()) return fault("trailing characters", i);
  return members;
}

// Takes the text with its quotes. Stretches without a backslash are copied whole, and each escape
// is then replaced by its character. Raw control characters are not refused here; that is
// scan_string's part.
result<std::string> decode_string(std::string_view raw) {
  // The size test comes first because in a lone quote the front and the back are the same
  // character.
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return make_error("not a text");
  std::string_view body = raw.substr(1, raw.size() - 2);
  std::string out;
  out.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t next = body.find('\\', i);
    if (next == std::string_view::npos) next = body.size();
    out.append(body.substr(i, next - i));
    i = next;
    if (i >= body.size()) break;
    // Reached when the closing quote was itself escaped, as in `"ab\"`: the body then ends in a
    // backslash.
    if (i + 1 >= body.size()) return make_error("bad escape");
    char e = body[i + 1];
    switch (e) {
      case '"':
        out += '"';
        i += 2;
        break;
      case '\\':
        out += '\\';
        i += 2;
        break;
      case '/':
        out += '/';
        i += 2;
        break;
      case 'b':
        out += '\b';
        i += 2;
        break;
      case 'f':
        out += '\f';
        i += 2;
        break;
      case 'n':
        out += '\n';
        i += 2;
        break;
      case 'r':
        out += '\r';
        i += 2;
        break;
      case 't':
        out += '\t';
        i += 2;
        break;
      case 'u': {
        if (i + 6 > body.size() || !is_hex4(body.substr(i + 2, 4))) return make_error("bad escape");
        char32_t cp = hex4(body.substr(i + 2));
        i += 6;
        // Code points above 0xFFFF are written as two escapes, a high half and then a low one. A
        // half without its partner has no UTF-8 form and is an error.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i + 6 > body.size() || body[i] != '\\' || body[i + 1] != 'u' || !is_hex4(body.substr(i + 2, 4)))
            return make_error("unpaired surrogate escape");
          char32_t low = hex4(body.substr(i + 2));
          if (low < 0xDC00 || low > 0xDFFF) return make_error("unpaired surrogate escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return make_error("unpaired surrogate escape");
        }
        append_utf8(out, cp);
        break;
      }
      default: return make_error("bad escape");
    }
  }
  // Bytes copied from the body were not checked on the way, neither here nor by the scanner.
  if (!is_valid_utf8(out)) return make_error("text is not valid UTF-8");
  return out;
}

// Reads and checks in a single pass, without the general scanner unless an element is wrong. The
// '[' must be the first character, and reading ends at the matching ']': what follows it is not
// examined.
result<std::vector<std::uint8_t>> decode_byte_array(std::string_view raw) {
  if (raw.empty() || raw.front() != '[') {
    return make_error("expected an array of bytes, found " + describe(raw));
  }
  const char* p = raw.data() + 1;
  const char* end = raw.data() + raw.size();
  // Runs only on failure, so finding the extent of the offending value costs the normal path
  // nothing. `at` must be the element's first character, since describe judges by that.
  auto bad_element = [&](const char* at, std::size_t index) -> error {
    auto length = value_length(std::string_view(at, static_cast<std::size_t>(end - at)));
    std::string found = length ? describe(std::string_view(at, *length)) : std::string("malformed JSON");
    return make_error("expected a byte (an integer from 0 to 255) at index " + std::to_string(index) + ", found " +
                      found);
  };
  while (p < end && is_ws(*p)) ++p;
  std::vector<std::uint8_t> out;
  if (p < end && *p == ']') return out;
  // At least two characters a byte ("7,"): this bounds the count without a pass of its own.
  // Capacity that is never written is never touched, so it costs address space, not memory.
  out.reserve(raw.size() / 2 + 1);
  while (true) {
    const char* start = p;
    unsigned value = 0;
    // Up to three digits, no leading zero; the fourth character must end the number.
    if (p < end && *p >= '1' && *p <= '9') {
      value = static_cast<unsigned>(*p++ - '0');
      if (p < end && *p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (p < end && *p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned>(*p++ - '0');
      }
    } else if (p < end && *p == '0') {
      ++p;
    } else {
      return bad_element(start, out.size());
    }
    // Catches 256 to 999, a fourth digit ("2550"), a digit after a zero ("01"), and fractions or
    // exponents, even those whose value would be whole, such as "1e2".
    if (value > 255 || (p < end && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E'))) {
      return bad_element(start, out.size());
    }
    out.push_back(static_cast<std::uint8_t>(value));
    if (p < end && *p == ',') {
      ++p;
      if (p < end && is_ws(*p)) {
        while (p < end && is_ws(*p)) ++p;
      }
      // Back at the top an element is required, so a comma before ']' ends in bad_element.
      continue;
    }
    while (p < end && is_ws(*p)) ++p;
    if (p < end && *p == ',') {
      ++p;
      while (p < end && is_ws(*p)) ++p;
      continue;
    }
    if (p < end && *p == ']') return out;
    return make_error("malformed array of bytes at index " + std::to_string(out.size()));
  }
}

// Names a value for error messages, going by its first character alone. It expects one complete
// value without leading whitespace; anything unrecognised is called a number.
std::string describe(std::string_view raw) {
  if (raw.empty()) return "nothing";
  switch (raw.front()) {
    case 'n': return "null";
    case 't': return "the boolean true";
    case 'f': return "the boolean false";
    case '[': return "an array";
    case '{': return "an object";
    case '"': {
      auto text = decode_string(raw);
      // A text that cannot be decoded is shown with its escapes as written; quote then makes it
      // printable.
      std::string shown = text ? text.value() : std::string(raw.substr(1, raw.size() - 2));
      if (shown.size() > 60) {
        // 57 bytes and three dots make 60. If the first byte dropped is a UTF-8 continuation byte,
        // the cut moves back to the start of that character: one spanning bytes 56 to 58 is left
        // out whole.
        std::size_t cut = 57;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "...";
      }
      return "the text " + quote(shown);
    }
    default:
      if (raw.size() > 60) return "the number " + std::string(raw.substr(0, 57)) + "...";
      return "the number " + std::string(raw);
  }
}

// `bytes` must not lie inside `out`, as the resize may move its storage. For 7 and 255 there is
// room for 10 characters, and "[7,255]" keeps 7 of them.
void append_byte_array(std::string& out, std::span<const std::uint8_t> bytes) {
  std::size_t at = out.size();
  // At most four characters a byte, plus the brackets; written through a raw pointer and cut.
  out.resize(at + bytes.size() * 4 + 2);
  char* p = out.data() + at;
  *p++ = '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto& d = digits.text[bytes[i]];
    // Copying a fixed three bytes avoids a copy of varying length. Surplus ones are overwritten by
    // the comma and the next element, or cut off at the end, and stay within the four characters
    // allowed per byte.
    std::memcpy(p, d.data(), 3);
    p += static_cast<unsigned char>(d[3]);
    *p++ = ',';
  }
  // Without the test, an empty array would lose its opening bracket.
  if (!bytes.empty()) --p;  // the last comma
  *p++ = ']';
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void append_string(std::string& out, std::string_view text) {
  std::string fixed;
  if (!is_valid_utf8(text)) {
    // `text` is pointed at the repaired copy, so `fixed` is declared outside the block to outlive
    // the call below.
    fixed = lossy_utf8(text);
    text = fixed;
  }
  append_valid_string(out, text);
}

// Precondition: `text` is valid UTF-8 and does not view into `out`, which may reallocate. Bytes
// from 0x80 up are written as they are.
void append_valid_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  // Runs of characters that need no escape go in whole.
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, since with a signed char the bytes of non-ASCII characters would be negative and
    // pass for control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(text.data() + plain_from, text.size() - plain_from);
  out += '"';
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

// Without bytes the JSON goes out unchanged. With them, a last member "bytes" is spliced in before
// the closing brace, without parsing: `{"a":1}` and the byte 7 give `{"a":1,"bytes":[7]}`. JSON
// that does not end in '}' is replaced by an empty object.
std::string to_text(const payload& p) {
  if (!p.bytes) return p.json;
  std::string_view object = p.json;
  while (!object.empty() && is_ws(object.back())) object.remove_suffix(1);
  if (object.empty() || object.back() != '}') object = "{}";
  object.remove_suffix(1);  // the closing brace
  std::size_t last = object.find_last_not_of(" \t\r\n");
  // With the closing brace gone, a final '{' can only be the opening one of an empty object, and
  // then no comma may precede the new member.
  bool empty_object = last == std::string_view::npos || object[last] == '{';
  std::string out;
  // The key with its comma takes 9 characters, the brackets 2 and the brace 1. These 12 fit in the
  // 16, so `out` does not grow again, even while append_byte_array holds its full four characters
  // a byte.
  out.reserve(object.size() + p.bytes->size() * 4 + 16);
  out.append(object);
  out += empty_object ? "\"bytes\":" : ",\"bytes\":";
  append_byte_array(out, *p.bytes);
  out += '}';
  return out;
}

}  // namespace orvale::json
