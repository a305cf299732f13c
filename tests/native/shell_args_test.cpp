/*
 * Runs JSON argument texts through the typed readings of shell_args and compares what comes out as
 * plain text. Each table row pairs an argument text with a small reading function that calls one
 * accessor and renders its value or error, so the wording of the errors is checked along with the
 * values. Every row gets a fresh shell_args. A second test then puts several readings to one
 * shared object, to show that a reading does not use the arguments up.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/shell_args.hpp"

namespace orvale::shell {
namespace {

// A reading as text: "= VALUE" or "! ERROR".
template <class T>
std::string shown(const result<T>& r) {
  // The differing prefixes keep a failure from passing as a value with the same text.
  if (!r) return "! " + r.error_text();
  std::ostringstream out;
  // if constexpr compiles just the branch that fits T, so the pair types need no stream operator
  // of their own and members such as r->a are not looked up in a bool or a string.
  if constexpr (std::is_same_v<T, logical_pair>) out << r->a << "," << r->b;
  else if constexpr (std::is_same_v<T, number_pair>) out << r->x << "," << r->y;
  else if constexpr (std::is_same_v<T, bool>) out << (*r ? "true" : "false");
  else out << *r;
  // Numbers use the stream's default format: 15.0 prints as "15", 51 / 2 as "25.5", and a negative
  // zero keeps its sign as "-0". Expected texts in the table must be written that way.
  return "= " + out.str();
}

using reading = std::string (*)(shell_args&);
// These lambdas capture nothing, so each converts to the plain function pointer that a table row
// stores.
const reading label = [](shell_args& a) { return shown(a.label()); };
const reading flag = [](shell_args& a) { return shown(a.flag("value")); };
// The last argument is the window scale. With 2, a Physical 40,51 reads as 20,25.5, while Logical
// numbers pass through unchanged.
const reading position = [](shell_args& a) { return shown(a.dimension("x", "y", 2)); };
// Same accessor and scale as position, with other key names. The names given here are the ones
// looked up and the ones quoted in the error.
const reading size = [](shell_args& a) { return shown(a.dimension("width", "height", 2)); };
const reading point = [](shell_args& a) { return shown(a.screen_point()); };
const reading options = [](shell_args& a) { return shown(a.options()); };
const reading event = [](shell_args& a) { return shown(a.event_name()); };
const reading id = [](shell_args& a) { return shown(a.listener_id()); };
// event_payload gives text and not a result, so this reading has no error form: a missing payload
// reads as null.
const reading payload_text = [](shell_args& a) { return "= " + a.event_payload(); };
const reading target = [](shell_args& a) { return shown(a.event_target()); };

TEST(ShellArgs, Rules) {
  struct row {
    std::string_view args;
    reading read;
    std::string_view expected;
  };
  // For positions and sizes the order of checks shows in the rows. A wrapper object outranks the
  // type text, and a Physical wrapper outranks a Logical one, so 8,4 under both gives 4,2. The
  // numbers are checked before the type: "Metric" without x and y reports the numbers, and the
  // type is reported only once both are there. A listener id must be a whole number from 0 to
  // 18446744073709551615, the largest 64-bit unsigned value; one more, a minus sign or 1.0 is
  // refused.
  const row rows[] = {
      // The window's label.
      {R"({"label":"main"})", label, "= main"},
      {R"({"label":"\u6b4c"})", label, "= \xE6\xAD\x8C"},
      {R"({"label":"a","label":"b"})", label, "= b"},  // a repeated key counts with its last value
      {R"({})", label, "! missing text argument label"},
      {R"({"label":null})", label, "! missing text argument label"},
      {R"({"label":7})", label, "! missing text argument label"},
      {R"({"label":["main"]})", label, "! missing text argument label"},
      {R"({"label":"main")", label, "! missing text argument label"},  // no JSON object
      {R"(["main"])", label, "! missing text argument label"},
      {R"({"label":"\ud800"})", label, "! missing text argument label"},  // an unpaired surrogate
      // Flags.
      {R"({"value":true})", flag, "= true"},
      {R"({"value":false})", flag, "= false"},
      {R"({"value":1})", flag, "! missing boolean argument value"},
      {R"({"value":"true"})", flag, "! missing boolean argument value"},
      {R"({"value":null})", flag, "! missing boolean argument value"},
      {R"({})", flag, "! missing boolean argument value"},
      // Positions and sizes: Logical as given, Physical divided by the window's scale (2 here).
      {R"({"value":{"type":"Logical","x":300,"y":-120}})", position, "= 300,-120"},
      {R"({"value":{"type":"Physical","x":40,"y":51}})", position, "= 20,25.5"},
      {R"({"value":{"x":1.5e1,"y":0}})", position, "= 15,0"},      // no type: Logical
      {R"({"value":{"type":5,"x":1,"y":2}})", position, "= 1,2"},  // a non-text type too
      {R"({"value":{"Physical":{"x":8,"y":4}}})", position, "= 4,2"},
      {R"({"value":{"type":"Physical","Logical":{"x":8,"y":4}}})", position, "= 8,4"},
      {R"({"value":{"Logical":{"x":8,"y":4},"Physical":{"x":8,"y":4}}})", position, "= 4,2"},
      {R"({"value":{"Logical":3,"x":8,"y":4}})", position, "= 8,4"},  // a wrapper must be an object
      {R"({"value":{"x":1e-400,"y":-1e-400}})", position, "= 0,-0"},  // below a double: zero
      {R"({"value":{"type":"Metric","x":1,"y":2}})", position, "! value type must be Logical or Physical"},
      {R"({"value":{"type":"Metric"}})", position, "! value needs numbers x and y"},
      {R"({"value":{"x":1}})", position, "! value needs numbers x and y"},
      {R"({"value":{"x":"1","y":2}})", position, "! value needs numbers x and y"},
      {R"({"value":{"x":1,"y":null}})", position, "! value needs numbers x and y"},
      {R"({"value":{"x":1e400,"y":2}})", position, "! value needs numbers x and y"},
      {R"({"value":{"Physical":{"width":8,"height":4}}})", position, "! value needs numbers x and y"},
      {R"({"value":[1,2]})", position, "! missing argument value"},
      {R"({"value":null})", position, "! missing argument value"},
      {R"({})", position, "! missing argument value"},
      {R"({"value":{"type":"Physical","width":640,"height":181}})", size, "= 320,90.5"},
      {R"({"value":{"width":640}})", size, "! value needs numbers width and height"},
      // A screen point.
      {R"({"x":10,"y":-3.5})", point, "= 10,-3.5"},
      {R"({"x":10})", point, "! monitor_from_point needs numbers x and y"},
      {R"({"x":true,"y":1})", point, "! monitor_from_point needs numbers x and y"},
      // A window's options are handed on as they came, of any kind.
      {R"({"options": {"label":"x"} })", options, R"(= {"label":"x"})"},
      {R"({"options":null})", options, "= null"},
      {R"({})", options, "! missing argument options"},
      // Events.
      {R"({"event":"music-test"})", event, "= music-test"},
      {R"({"event":""})", event, "! event name must not be empty"},
      {R"({"event":1})", event, "! missing text argument event"},
      {R"({})", event, "! missing text argument event"},
      {R"({"eventId":0})", id, "= 0"},
      {R"({"eventId":18446744073709551615})", id, "= 18446744073709551615"},
      {R"({"eventId":18446744073709551616})", id, "! missing numeric argument eventId"},
      {R"({"eventId":-1})", id, "! missing numeric argument eventId"},
      {R"({"eventId":1.0})", id, "! missing numeric argument eventId"},
      {R"({"eventId":"1"})", id, "! missing numeric argument eventId"},
      {R"({"event":"x"})", id, "! missing numeric argument eventId"},
      {R"({"payload":{"text":"歌词","n":[1,2]}})", payload_text, R"(= {"text":"歌词","n":[1,2]})"},
      {R"({"payload":null})", payload_text, "= null"},
      {R"({})", payload_text, "= null"},
      {R"({"target":"main"})", target, "= main"},
      {R"({"target":{"kind":"WebviewWindow","label":"desktop-lyrics"}})", target, "= desktop-lyrics"},
      {R"({"target":{"kind":"Any"}})", target, "! target must be a window label"},
      {R"({"target":{"label":3}})", target, "! target must be a window label"},
      {R"({"target":null})", target, "! target must be a window label"},
      {R"({"target":["main"]})", target, "! target must be a window label"},
      {R"({})", target, "! missing argument target"},
  };
  for (const auto& r : rows) {
    // The row's view is copied into a string because payload is given its own JSON text. The
    // command name is the same for all rows, yet the point errors say monitor_from_point, so that
    // name does not come from the command.
    shell_args args("plugin:window|test", payload{std::string(r.args), std::nullopt});
    // The argument text is printed on failure, since the loop alone would not tell which row
    // broke.
    EXPECT_EQ(r.read(args), r.expected) << r.args;
  }
}

// One request's arguments answer every reading asked of them, in any order.
TEST(ShellArgs, ReadsRepeat) {
  // The value has no type, so it counts as Logical and the scale of 1 below plays no part in the
  // result.
  shell_args args("plugin:window|set_size",
                  payload{R"({"label":"main","value":{"width":4,"height":2}})", std::nullopt});
  EXPECT_EQ(shown(args.label()), "= main");
  EXPECT_EQ(shown(args.dimension("width", "height", 1)), "= 4,2");
  // Asking for the label again after the size shows that neither earlier reading removed or moved
  // past it.
  EXPECT_EQ(shown(args.label()), "= main");
}

}  // namespace
}  // namespace orvale::shell
