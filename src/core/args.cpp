#include "core/args.hpp"

#include <charconv>

namespace orvale {

args_reader::args_reader(std::string_view command, payload args)
    : command_(command), args_(std::move(args)) {}

std::string args_reader::error_text(std::string_view key, std::string_view detail) const {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command_;
  text += "`: ";
  text += detail;
  return text;
}

result<std::optional<std::string_view>> args_reader::find(std::string_view key) {
  if (!split_) {
    split_ = true;
    auto members = json::split_object(args_.json);
    if (members) {
      members_ = std::move(members.value());
    } else {
      split_error_ = "the arguments are not a valid JSON object: " + members.error_text();
    }
  }
  if (split_error_) return make_error(error_text(key, *split_error_));
  // A repeated key counts with its last value, as a JSON reader keeps it.
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->key == key) return std::optional<std::string_view>(it->value);
  }
  return std::optional<std::string_view>();
}

namespace {
std::string missing(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}
}  // namespace

result<std::string> args_reader::text(std::string_view key) {
  auto raw = find(key);
  if (!raw) return std::move(raw).take_error();
  if (!raw.value()) return make_error(error_text(key, missing(command_, key)));
  std::string_view value = **raw;
  if (value.front() != '"')
    return make_error(error_text(key, "expected a text, found " + json::describe(value)));
  auto decoded = json::decode_string(value);
  if (!decoded) return make_error(error_text(key, decoded.error_text()));
  return decoded;
}

result<std::uint64_t> args_reader::u64(std::string_view key) {
  auto raw = find(key);
  if (!raw) return std::move(raw).take_error();
  if (!raw.value()) return make_error(error_text(key, missing(command_, key)));
  std::string_view value = **raw;
  auto refuse = [&](std::string_view why) {
    return make_error(error_text(key, "expected an unsigned 64-bit integer, found " +
                                          json::describe(value) + std::string(why)));
  };
  bool digits_only = !value.empty() &&
                     value.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits_only) return refuse("");
  std::uint64_t number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc::result_out_of_range) return refuse(" (out of range)");
  if (ec != std::errc() || end != value.data() + value.size()) return refuse("");
  return number;
}

result<std::vector<std::uint8_t>> args_reader::bytes(std::string_view key) {
  if (key == "bytes" && args_.bytes) {
    // The binary road: the bytes came beside the object, already bytes. The object must still
    // be a well-formed object, as on the JSON road.
    auto raw = find(key);
    if (!raw) return std::move(raw).take_error();
    std::vector<std::uint8_t> out = std::move(*args_.bytes);
    args_.bytes.reset();
    return out;
  }
  auto raw = find(key);
  if (!raw) return std::move(raw).take_error();
  if (!raw.value()) return make_error(error_text(key, missing(command_, key)));
  auto decoded = json::decode_byte_array(**raw);
  if (!decoded) return make_error(error_text(key, decoded.error_text()));
  return decoded;
}

}  // namespace orvale
