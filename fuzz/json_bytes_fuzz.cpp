// libFuzzer target for the byte-array JSON road.
//
// The input is JSON text as the page or orvale-invoke may send it. Besides the sanitizers, the
// target checks what the road promises: it accepts exactly the objects a full JSON reader accepts;
// each member's value is one whole JSON value; what it decodes re-encodes to the same value (byte
// arrays and texts), and the encoder's output is read back by the full reader as the same value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_bytes.hpp"
#include "core/text.hpp"

namespace {

using namespace orvale;

[[noreturn]] void broken(const char* what, std::string_view input) {
  std::fprintf(stderr, "json road promise broken: %s\ninput: %.*s\n", what, static_cast<int>(input.size()),
               input.data());
  std::abort();
}

bool has_surrogate_escape(std::string_view text) {
  for (std::size_t i = 0; i + 3 < text.size(); ++i) {
    if (text[i] == '\\' && text[i + 1] == 'u' && (text[i + 2] == 'd' || text[i + 2] == 'D') &&
        std::string_view("89abcdefABCDEF").find(text[i + 3]) != std::string_view::npos)
      return true;
  }
  return false;
}

/** Whether the full reader refuses the text only for a number beyond the largest double. */
bool number_beyond_double(std::string_view text) {
  try {
    (void)nlohmann::json::parse(text);
  } catch (const nlohmann::json::out_of_range& e) {
    return e.id == 406;
  } catch (const nlohmann::json::exception&) {
  }
  return false;
}

void check_value(std::string_view raw, std::string_view input) {
  auto length = json::value_length(raw);
  if (!length || length.value() != raw.size()) broken("a member's value is not one whole value", input);
  if (json::describe(raw).empty()) broken("a value without a description", input);

  if (raw.front() == '[') {
    auto bytes = json::decode_byte_array(raw);
    if (!bytes) {
      if (bytes.error_text().empty()) broken("a refused byte array without a text", input);
      return;
    }
    // Every element the road took is an integer 0-255 that the full reader sees the same way.
    auto full = nlohmann::json::parse(raw, nullptr, false);
    if (full.is_discarded() || !full.is_array() || full.size() != bytes->size())
      broken("byte array differs from the full reader", input);
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      if (!full[i].is_number_unsigned() || full[i].get<std::uint64_t>() != (*bytes)[i])
        broken("byte differs from the full reader", input);
    }
    std::string again;
    json::append_byte_array(again, *bytes);
    auto round = json::decode_byte_array(again);
    if (!round || round.value() != bytes.value()) broken("byte array does not survive encoding", input);
    if (nlohmann::json::parse(again, nullptr, false) != full) broken("encoded byte array reads back otherwise", input);
  } else if (raw.front() == '"') {
    auto text = json::decode_string(raw);
    auto full = nlohmann::json::parse(raw, nullptr, false);
    if (!text) {
      if (!full.is_discarded()) broken("a string the full reader takes was refused", input);
      return;
    }
    if (full.is_discarded() || !full.is_string() || full.get<std::string>() != text.value())
      broken("string differs from the full reader", input);
    std::string quoted = json::quote(text.value());
    auto round = json::decode_string(quoted);
    if (!round || round.value() != text.value()) broken("string does not survive encoding", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto members = json::split_object(input);
  auto full = nlohmann::json::parse(input, nullptr, false);
  // The full reader takes a NUL byte for the end of the text, as in a C string, so "{}" followed by a
  // NUL and anything reads as an object there; in JSON text a NUL byte is never valid.
  bool has_nul = input.find('\0') != std::string_view::npos;
  bool full_object = !has_nul && !full.is_discarded() && full.is_object();
  // The road reads the grammar and checks a text's content when it decodes it: an escaped lone
  // surrogate, a NUL byte or bytes that are no UTF-8 inside a string pass the split (the full reader
  // refuses them at once) and are refused when that value is read.
  // The road reads a number's grammar only and leaves its range to whoever reads it (the arguments'
  // reader names a number no double holds); the full reader refuses such a number at once.
  if (members.ok() && !full_object && !has_nul && number_beyond_double(input)) full_object = true;
  if (members.ok() != full_object &&
      !(members.ok() && (has_surrogate_escape(input) || has_nul || !is_valid_utf8(input))))
    broken(members.ok() ? "took what is no JSON object" : "refused a JSON object", input);
  if (!members) {
    if (members.error_text().empty()) broken("a refusal without a text", input);
  } else {
    for (const auto& m : members.value()) {
      if (m.value.empty()) broken("an empty member value", input);
      check_value(m.value, input);
    }
  }

  // Any text goes to the string encoder; what comes out is valid JSON holding a string.
  std::string quoted = json::quote(input);
  auto back = nlohmann::json::parse(quoted, nullptr, false);
  if (back.is_discarded() || !back.is_string()) broken("the string encoder wrote no JSON string", input);
  return 0;
}
