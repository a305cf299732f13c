// The arguments of the shell's own window, web-view and event commands, read through the same
// argument reader as the native commands. A refusal is the shell's own short text for the
// argument ("missing text argument label"), the same for an absent key, a value of the wrong kind
// and arguments that are no JSON object: the page's shell layer matches these texts. Toolkit-free,
// so that the rules are tested without a display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/args.hpp"
#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::shell {

// A position {x, y} or a size {width, height} in logical pixels.
struct logical_pair {
  double a = 0, b = 0;
};

// A point given as numbers x and y.
struct number_pair {
  double x = 0, y = 0;
};

class shell_args {
 public:
  shell_args(std::string_view command, payload args);

  // The window a command acts on: "label", a text.
  result<std::string> label() { return text("label"); }
  // A text argument: "missing text argument {key}".
  result<std::string> text(std::string_view key);
  // A boolean argument: "missing boolean argument {key}".
  result<bool> flag(std::string_view key);

  // "value": {type: "Logical" | "Physical", FIRST, SECOND} (also {Logical: {...}} or
  // {Physical: {...}}), a missing or non-text type counting as Logical, as logical pixels of a
  // window whose pixels are `scale` physical ones each.
  result<logical_pair> dimension(std::string_view first, std::string_view second, int scale);
  // monitor_from_point's screen point: numbers "x" and "y".
  result<number_pair> screen_point();
  // The raw JSON of "options", of any kind (a window's configuration reads it).
  result<std::string> options();

  // "event": a text that is not empty.
  result<std::string> event_name();
  // "eventId": an unsigned integer.
  result<std::uint64_t> listener_id();
  // The raw JSON of "payload", "null" when there is none.
  std::string event_payload();
  // emit_to's "target": a window label, or an object with a text "label".
  result<std::string> event_target();

 private:
  std::string command_;
  args_reader reader_;
};

}  // namespace orvale::shell
