/*
 * Checks how a request is read and how its reply is written. The command name comes from the
 * address and the arguments from a length-prefixed body; a reply goes out as JSON, or in that same
 * framing when bytes come with it. The frame helper builds bodies for both directions, so a change
 * of layout must be made there and in the tested code together. Content types and start options
 * are checked from tables as well, the latter with lambdas in place of the real environment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>

#include "shell/command_name.hpp"
#include "shell/ipc.hpp"
#include "shell/mime.hpp"
#include "shell/options.hpp"

namespace orvale::shell {
namespace {

// Builds a body as four length bytes, the JSON text, then the raw tail. The length counts the JSON
// alone, so "{}" with the tail 1 becomes 2, 0, 0, 0, '{', '}', 1.
std::vector<std::uint8_t> frame(std::string_view json, std::vector<std::uint8_t> tail = {}) {
  std::vector<std::uint8_t> body;
  const auto n = static_cast<std::uint32_t>(json.size());
  // The lowest byte goes first, whatever the byte order of the machine: a length of 300 gives 44,
  // 1, 0, 0.
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  body.insert(body.end(), json.begin(), json.end());
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

TEST(ShellIpc, CommandNames) {
  // The query is cut off and percent escapes are decoded, with nothing trimmed: "ping%20" keeps
  // its space and so is a different name from "ping". A broken escape such as %zz gives no name at
  // all.
  const std::pair<std::string_view, std::string> rows[] = {
      {"orvale-ipc://localhost/invoke/ping", "ping"},
      {"orvale-ipc://localhost/invoke/plugin%3Awindow%7Cminimize", "plugin:window|minimize"},
      {"orvale-ipc://localhost/invoke/save_downloaded_file?bytes", "save_downloaded_file"},
      {"orvale-ipc://localhost/invoke/ping%20", "ping "},
      {"orvale-ipc://localhost/invoke/%E5%91%BD", "\xE5\x91\xBD"},
      {"orvale-ipc://localhost/invoke/", ""},
      {"orvale-ipc://localhost/other/ping", ""},
      {"orvale-ipc://localhost/invoke/%zz", ""},
      {"asset://localhost/invoke/ping", ""},
  };
  for (const auto& [uri, name] : rows) EXPECT_EQ(ipc_command_name(uri), name) << uri;

  // An empty name is still a request (refused by name as unknown); the other addresses are not.
  const std::pair<std::string_view, bool> addresses[] = {
      {"orvale-ipc://localhost/invoke/ping", true},   {"orvale-ipc://localhost/invoke/", true},
      {"orvale-ipc://localhost/invoke/?bytes", true}, {"orvale-ipc://localhost/invoke", false},
      {"orvale-ipc://localhost/other/ping", false},   {"orvale-ipc://localhost/invoke/%zz", false},
      {"asset://localhost/invoke/ping", false},
  };
  // ipc_command_name gives the same empty text for an empty name and for a wrong address, so this
  // second function is what tells the two apart.
  for (const auto& [uri, invoke] : addresses) EXPECT_EQ(is_ipc_invoke_address(uri), invoke) << uri;
}

TEST(ShellIpc, ShellCommandNames) {
  struct row {
    std::string_view name;
    bool shell;
    std::optional<std::pair<std::string_view, std::string_view>> parts;
  };
  // The text after "plugin:" splits at its first bar, so "event|emit|x" gives "event" and
  // "emit|x", and a lone bar gives two empty parts. The prefix must match in case and stand at the
  // very start.
  const row rows[] = {
      {"plugin:window|minimize", true, std::pair{"window", "minimize"}},
      {"plugin:app|supports_multiple_windows", true, std::pair{"app", "supports_multiple_windows"}},
      {"plugin:event|emit|x", true, std::pair{"event", "emit|x"}},
      {"plugin:|", true, std::pair{"", ""}},
      // The shell's, but of no service it knows: answered by the shell as not found.
      {"plugin:window", true, std::nullopt},
      {"plugin:", true, std::nullopt},
      {"ping", false, std::nullopt},
      {"Plugin:window|close", false, std::nullopt},
      {"save|plugin:window|close", false, std::nullopt},
  };
  for (const auto& [name, shell, parts] : rows) {
    EXPECT_EQ(is_shell_command(name), shell) << name;
    const auto split = split_shell_command(name);
    // This has to stop the test on a mismatch, because parts is read below whenever split holds a
    // value.
    ASSERT_EQ(split.has_value(), parts.has_value()) << name;
    if (split) {
      EXPECT_EQ(split->service, parts->first) << name;
      EXPECT_EQ(split->command, parts->second) << name;
    }
  }
}

TEST(ShellIpc, Arguments) {
  auto json_only = read_ipc_arguments("orvale-ipc://localhost/invoke/x", frame(R"({"path":"/tmp/a"})"));
  ASSERT_TRUE(json_only.ok());
  EXPECT_EQ(json_only->json, R"({"path":"/tmp/a"})");
  EXPECT_FALSE(json_only->bytes.has_value());

  // The "?bytes" in the address is what allows a tail after the JSON. Without it the same kind of
  // body is refused, as the last check of this test shows.
  auto with_bytes =
      read_ipc_arguments("orvale-ipc://localhost/invoke/x?bytes", frame(R"({"fileName":"a.mp3"})", {0, 1, 255}));
  ASSERT_TRUE(with_bytes.ok());
  EXPECT_EQ(with_bytes->json, R"({"fileName":"a.mp3"})");
  EXPECT_EQ(with_bytes->bytes, (std::vector<std::uint8_t>{0, 1, 255}));

  // An empty byte array is still a byte array.
  auto empty_bytes = read_ipc_arguments("orvale-ipc://localhost/invoke/x?bytes", frame("{}"));
  ASSERT_TRUE(empty_bytes.ok());
  // Compare json_only above, where bytes is absent: a handler can tell "no bytes sent" from "zero
  // bytes sent".
  ASSERT_TRUE(empty_bytes->bytes.has_value());
  EXPECT_TRUE(empty_bytes->bytes->empty());

  // A JSON part of length zero reads as an object without keys.
  EXPECT_EQ(read_ipc_arguments("orvale-ipc://localhost/invoke/x", frame(""))->json, "{}");

  // In turn: no header, half a header, a length of 9 with 2 bytes behind it, and the largest
  // length with none. For the last, 4 + 0xffffffff would wrap to 3 in 32 bits, so a bounds check
  // done in that width would let it through.
  const std::vector<std::uint8_t> malformed[] = {{}, {1, 0}, {9, 0, 0, 0, '{', '}'}, {0xff, 0xff, 0xff, 0xff}};
  for (const auto& body : malformed) EXPECT_FALSE(read_ipc_arguments("orvale-ipc://localhost/invoke/x", body).ok());
  // Trailing bytes without "?bytes" are refused rather than dropped.
  EXPECT_FALSE(read_ipc_arguments("orvale-ipc://localhost/invoke/x", frame("{}", {1})).ok());
}

TEST(ShellIpc, Replies) {
  auto value = write_ipc_reply(payload{R"({"a":1})", std::nullopt});
  EXPECT_EQ(value.content_type, "application/json");
  EXPECT_EQ(std::string(value.body.begin(), value.body.end()), R"({"ok":{"a":1}})");

  auto null_reply = write_ipc_reply(payload{"null", std::nullopt});
  EXPECT_EQ(std::string(null_reply.body.begin(), null_reply.body.end()), R"({"ok":null})");

  // The quotes are escaped while the Chinese text stays as plain UTF-8, so the expected body is
  // compared byte for byte.
  auto failure = write_ipc_reply(make_error("文件不存在，请重新选择 \"x\""));
  EXPECT_EQ(std::string(failure.body.begin(), failure.body.end()), "{\"error\":\"文件不存在，请重新选择 \\\"x\\\"\"}");

  // Invalid UTF-8 in an OS text must not break the reply.
  auto odd = write_ipc_error("bad \xff name");
  // Only the type and a non-empty body are checked, which leaves open how the bad byte is
  // replaced.
  EXPECT_EQ(odd.content_type, "application/json");
  EXPECT_FALSE(odd.body.empty());

  auto binary = write_ipc_reply(payload{R"({"fileName":"a.mp3"})", std::vector<std::uint8_t>{7, 8, 9}});
  EXPECT_EQ(binary.content_type, "application/octet-stream");
  const std::vector<std::uint8_t> expected = frame(R"({"fileName":"a.mp3"})", {7, 8, 9});
  // Body and tail joined must equal one request frame. The body therefore holds just the header
  // and the 20 bytes of JSON, 24 in all, and the 3 raw bytes stay apart in the tail.
  std::vector<std::uint8_t> wire = binary.body;
  wire.insert(wire.end(), binary.tail.begin(), binary.tail.end());
  EXPECT_EQ(wire, expected);
  EXPECT_EQ(binary.tail, (std::vector<std::uint8_t>{7, 8, 9}));
  EXPECT_TRUE(value.tail.empty());
}

TEST(ShellMime, ContentTypes) {
  // Case is ignored in the extension, and the dot counts only inside the last path segment:
  // "/tmp.d/noext" has no extension, and neither has ".hidden", whose only dot comes first.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-B6CdfhmQ.js", "text/javascript; charset=utf-8"},
      {"/assets/index-DKeWCY59.css", "text/css; charset=utf-8"},
      {"/rive/README.md", "text/markdown; charset=utf-8"},
      {"/tmp/Song.MP3", "audio/mpeg"},
      {"/tmp/a.flac", "audio/flac"},
      {"/tmp/cover.JPG", "image/jpeg"},
      {"/tmp/.hidden", "application/octet-stream"},
      {"/tmp/noext", "application/octet-stream"},
      {"/tmp.d/noext", "application/octet-stream"},
      {"/tmp/a.unknown", "application/octet-stream"},
  };
  for (const auto& [name, type] : rows) EXPECT_EQ(content_type_for(name), type) << name;
}

TEST(ShellOptions, AutomationGatesTheTestHooks) {
  // Both hook variables are set for every row, so the flag alone decides whether the options carry
  // them.
  const auto env = [](const char* name) -> const char* {
    if (std::strcmp(name, "ORVALE_DIALOG_SCRIPT") == 0) return "/tmp/script.json";
    if (std::strcmp(name, "ORVALE_OPENER_LOG") == 0) return "/tmp/opened.log";
    return nullptr;
  };
  struct row {
    std::vector<std::string> args;
    bool automation;
  };
  // The flag counts at any position but only as the exact text; a value after it or a capital
  // letter leaves automation off.
  const row rows[] = {{{}, false},
                      {{"--automation"}, true},
                      {{"--automation=1"}, false},
                      {{"--Automation"}, false},
                      {{"x", "--automation"}, true}};
  for (const auto& r : rows) {
    const auto options = read_start_options(r.args, env);
    EXPECT_EQ(options.automation, r.automation);
    EXPECT_EQ(options.dialog_script.has_value(), r.automation);
    EXPECT_EQ(options.opener_log.has_value(), r.automation);
  }
  const auto none =
      read_start_options(std::vector<std::string>{"--automation"}, [](const char*) -> const char* { return ""; });
  // Automation on its own sets neither hook: the environment must also supply a path.
  EXPECT_FALSE(none.dialog_script || none.opener_log);
}

}  // namespace
}  // namespace orvale::shell
