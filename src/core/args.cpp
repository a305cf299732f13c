#include "core/args.hpp"

#include <charconv>

namespace orvale {

args_reader::args_reader(std::string_view command, payload args) : command_(command), args_(std::move(args)) {}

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

// Whether a well-formed JSON number that no double holds lies below a double's range (rather
// than beyond it): JSON readers take such a number as 0, as a page's own JSON.parse does.
bool below_double_range(std::string_view number) {
  std::size_t i = number.front() == '-' ? 1 : 0;
  long long magnitude = 0;  // the power of ten of the first nonzero digit
  bool found = false, fraction = false;
  long long integer_digits = 0, fraction_digits = 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    if (number[i] == '.') {
      fraction = true;
      continue;
    }
    if (fraction) ++fraction_digits;
    else ++integer_digits;
    if (!found && number[i] != '0') {
      found = true;
      magnitude = fraction ? -fraction_digits : integer_digits;  // in the integer part: counted below
    }
  }
  if (!found) return false;
  if (magnitude > 0) magnitude = integer_digits - magnitude;  // the integer digits after the first
  long long exponent = 0;
  bool negative = false;
  if (i < number.size()) {
    ++i;
    if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
    for (; i < number.size() && exponent < 1'000'000; ++i) exponent = exponent * 10 + (number[i] - '0');
  }
  return magnitude + (negative ? -exponent : exponent) < 0;
}
}  // namespace

result<std::string> args_reader::text(std::string_view key) {
  auto raw = find(key);
  if (!raw) return std::move(raw).take_error();
  if (!raw.value()) return make_error(error_text(key, missing(command_, key)));
  std::string_view value = **raw;
  if (value.front() != '"') return make_error(error_text(key, "expected a text, found " + json::describe(value)));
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
    return make_error(
        error_text(key, "expected an unsigned 64-bit integer, found " + json::describe(value) + std::string(why)));
  };
  bool digits_only = !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits_only) return refuse("");
  std::uint64_t number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc::result_out_of_range) return refuse(" (out of range)");
  if (ec != std::errc() || end != value.data() + value.size()) return refuse("");
  return number;
}

result<bool> args_reader::boolean(std::string_view key) {
  auto raw = find(key);
  if (!raw) return std::move(raw).take_error();
  if (!raw.value()) return make_error(error_text(key, missing(command_, key)));
  std::string_view value = **raw;
  if (value == "true") return true;
  if (value == "false") return false;
  return make_error(error_text(key, "expected a boolean, found " + json::describe(value)));
}

result<double> args_reader::number(std::string_view key) {
  auto raw = find(key);
  if (!raw) return std::move(raw).take_error();
  if (!raw.value()) return make_error(error_text(key, missing(command_, key)));
  std::string_view value = **raw;
  auto refuse = [&](std::string_view why) {
    return make_error(error_text(key, "expected a number, found " + json::describe(value) + std::string(why)));
  };
  // The object was checked as JSON when it was split: a value that starts like a number is one.
  if (value.front() != '-' && (value.front() < '0' || value.front() > '9')) return refuse("");
  double number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc::result_out_of_range) {
    if (!below_double_range(value)) return refuse(" (out of range)");
    return value.front() == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || end != value.data() + value.size()) return refuse("");
  return number;
}

result<std::optional<std::string_view>> args_reader::value(std::string_view key) { return find(key); }

result<request_bytes> args_reader::bytes(std::string_view key) {
  if (key == "bytes" && (args_.bytes || args_.sealed)) {
    // The binary roads: the bytes came beside the object, already bytes, or in a sealed memory
    // file. The object must still be a well-formed object, as on the JSON road.
    auto raw = find(key);
    if (!raw) return std::move(raw).take_error();
    if (args_.sealed) return request_bytes(std::move(args_.sealed));
    std::vector<std::uint8_t> out = std::move(*args_.bytes);
    args_.bytes.reset();
    return request_bytes(std::move(out));
  }
  auto raw = find(key);
  if (!raw) return std::move(raw).take_error();
  if (!raw.value()) return make_error(error_text(key, missing(command_, key)));
  auto decoded = json::decode_byte_array(**raw);
  if (!decoded) return make_error(error_text(key, decoded.error_text()));
  return request_bytes(std::move(decoded).value());
}

}  // namespace orvale
