/*
 * Looks arguments up through one reader over the command's payload and replaces the reader's
 * errors with fixed texts. Plain kinds use the reader's typed lookups. Nested ones are fetched as
 * raw JSON first, and an object gets a second reader of its own, built with the same command name,
 * to reach its members.
 */
#include "shell/shell_args.hpp"

#include <optional>

namespace orvale::shell {

namespace {

// The raw JSON of `key` in `reader`; nullopt when absent or when the arguments are no object.
std::optional<std::string> raw_value(args_reader& reader, std::string_view key) {
  auto raw = reader.value(key);
  if (!raw || !raw.value()) return std::nullopt;
  return std::string(**raw);
}

// Judges by the first character alone, so the raw text must not be empty or start with white
// space.
bool is_object(const std::optional<std::string>& raw) { return raw && raw->front() == '{'; }

}  // namespace

shell_args::shell_args(std::string_view command, payload args) : command_(command), reader_(command, std::move(args)) {}

result<std::string> shell_args::text(std::string_view key) {
  auto value = reader_.text(key);
  if (!value) return make_error("missing text argument " + std::string(key));
  return value;
}

result<bool> shell_args::flag(std::string_view key) {
  auto value = reader_.boolean(key);
  if (!value) return make_error("missing boolean argument " + std::string(key));
  return value;
}

// With scale 2, {"Physical": {"width": 801, "height": 600}} gives 400.5 by 300: the division is
// done in doubles and nothing is rounded. The scale must not be zero.
result<logical_pair> shell_args::dimension(std::string_view first, std::string_view second, int scale) {
  auto raw = raw_value(reader_, "value");
  if (!is_object(raw)) return make_error("missing argument value");
  args_reader value(command_, payload{std::move(*raw)});
  std::string type = "Logical";
  if (auto given = value.text("type")) type = std::move(given.value());
  // The reader that holds the numbers: the value itself, or its Logical / Physical member.
  std::optional<args_reader> wrapped;
  // A wrapper's name overrides any "type" text beside it. If both wrappers are objects, Physical
  // wins because it is tried last; a wrapper that is no object is ignored.
  for (std::string_view kind : {"Logical", "Physical"}) {
    if (auto inner = raw_value(value, kind); is_object(inner)) {
      type = kind;
      wrapped.emplace(command_, payload{std::move(*inner)});
    }
  }
  args_reader& numbers = wrapped ? *wrapped : value;
  auto a = numbers.number(first);
  auto b = numbers.number(second);
  // Checked before the type, so a value with both an unknown type and a missing number is refused
  // for the number.
  if (!a || !b) return make_error("value needs numbers " + std::string(first) + " and " + std::string(second));
  if (type == "Logical") return logical_pair{*a, *b};
  if (type == "Physical") return logical_pair{*a / scale, *b / scale};
  return make_error("value type must be Logical or Physical");
}

result<number_pair> shell_args::screen_point() {
  auto x = reader_.number("x");
  auto y = reader_.number("y");
  if (!x || !y) return make_error("monitor_from_point needs numbers x and y");
  return number_pair{*x, *y};
}

result<std::string> shell_args::options() {
  auto raw = raw_value(reader_, "options");
  if (!raw) return make_error("missing argument options");
  return std::move(*raw);
}

result<std::string> shell_args::event_name() {
  auto event = text("event");
  if (!event) return event;
  if (event->empty()) return make_error("event name must not be empty");
  return event;
}

result<std::uint64_t> shell_args::listener_id() {
  auto id = reader_.u64("eventId");
  if (!id) return make_error("missing numeric argument eventId");
  return id;
}

std::string shell_args::event_payload() { return raw_value(reader_, "payload").value_or("null"); }

result<std::string> shell_args::event_target() {
  auto raw = raw_value(reader_, "target");
  if (!raw) return make_error("missing argument target");
  // The first character picks the form: a quoted text is read again through the reader to get the
  // label as text rather than raw JSON, and an object is searched for "label". Anything else, such
  // as 5 or an object without a text label, ends at the last error.
  if (raw->front() == '"') {
    if (auto label = reader_.text("target")) return label;
  } else if (is_object(raw)) {
    args_reader target(command_, payload{std::move(*raw)});
    if (auto label = target.text("label")) return label;
  }
  return make_error("target must be a window label");
}

}  // namespace orvale::shell
