// libFuzzer target for the reading of a command's arguments.
//
// The input is the argument text of a request; the first byte picks whether a byte array also
// comes out of band (the binary road). Every key the commands read is asked for in the shapes the
// commands ask for it: each answer is a value or one argument error text, never a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.hpp"
#include "shell/shell_args.hpp"

namespace {

using namespace orvale;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "argument reader promise broken: %s\n", what);
  std::abort();
}

template <class T>
void expect_answer(const result<T>& answer, std::string_view key) {
  if (answer) return;
  const std::string& text = answer.error_text();
  std::string head = "invalid args `" + std::string(key) + "` for command `fuzz`: ";
  if (text.compare(0, head.size(), head) != 0 || text.size() == head.size())
    broken("an error that is not the argument error text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  payload args;
  args.json.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) args.bytes = std::vector<std::uint8_t>(data, data + size);

  args_reader reader("fuzz", args);
  for (std::string_view key : {"directory", "fileName", "path", "key", "value"}) expect_answer(reader.text(key), key);
  expect_answer(reader.u64("maxBytes"), "maxBytes");
  expect_answer(reader.boolean("value"), "value");
  for (std::string_view key : {"x", "width"}) expect_answer(reader.number(key), key);
  expect_answer(reader.value("options"), "options");
  auto bytes = reader.bytes("bytes");
  expect_answer(bytes, "bytes");
  if (bytes && args.bytes && bytes.value().bytes != *args.bytes) broken("the out-of-band bytes changed on the way");
  // The shell's own readings of the same arguments: each a value or one of its texts.
  shell::shell_args shell("fuzz", args);
  (void)shell.label();
  (void)shell.flag("value");
  (void)shell.dimension("x", "y", 2);
  (void)shell.screen_point();
  (void)shell.options();
  (void)shell.event_name();
  (void)shell.listener_id();
  (void)shell.event_payload();
  (void)shell.event_target();
  // The same key asked as another kind is refused with a text, not taken.
  expect_answer(reader.u64("directory"), "directory");
  expect_answer(reader.text("maxBytes"), "maxBytes");
  return 0;
}
