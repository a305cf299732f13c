// The dispatcher as the page meets it, through orvale-invoke: name matching, argument decoding
// and its error texts, and the tool's own usage rules.
#include <gtest/gtest.h>

#include "invoke.hpp"

namespace orvale::blackbox {
namespace {

// Even text that is not JSON succeeds here: ping must answer without looking at its arguments.
TEST(Dispatch, PingRepliesPongWhateverTheArguments) {
  for (const char* a : {"{}", R"({"x":1})", "[]", "not json"}) {
    auto r = invoke("ping", a);
    EXPECT_EQ(r.out, R"({"ok":"pong"})") << a;
    EXPECT_EQ(r.exit_code, 0);
  }
}

// The near misses cover letter case, spaces and a tab at the ends, a name cut short or made
// longer, the empty name and one outside ASCII. The name must come back in the error unchanged,
// its spaces included.
TEST(Dispatch, NamesMatchOnlyExactly) {
  for (const char* name :
       {"Ping", "ping ", " ping", "PING", "pin", "pingg", "quit", "QUIT_APP", "open_path\t", "read_local_file",
        "plugin:window|minimize", "", "save_downloaded_file_to_directory_", "读取"}) {
    auto r = invoke(name);
    EXPECT_EQ(r.error(), "Command " + std::string(name) + " not found") << name;
    // An unknown command is still an answered call, so the tool ends with 0; status 2 is kept for
    // usage errors, tested further down.
    EXPECT_EQ(r.exit_code, 0);
  }
}

// Quitting must still deliver its reply before the process ends, so both the output and the status
// are checked.
TEST(Dispatch, QuitAppRepliesNullAndEndsWithStatusZero) {
  auto r = invoke("quit_app");
  EXPECT_EQ(r.out, R"({"ok":null})");
  EXPECT_EQ(r.exit_code, 0);
}

// One call and its complete error text, which is compared for equality: a change of wording in the
// decoder shows up here.
struct argument_case {
  const char* command;
  const char* args;
  const char* error;
};

// The order is fixed by leaving out several keys at once: with only "bytes" given, both
// "directory" and "fileName" are missing and "directory" must be named. Adding the directory moves
// the complaint on to the next missing key. The folder "/nowhere-x" plays no part in the expected
// texts, because decoding fails first.
TEST(Dispatch, FirstMissingOrMistypedArgumentInDecodingOrderIsReported) {
  // In the byte arrays the index counts from 0 and names the first bad element: [0,255,256] fails
  // at index 2, which also shows that both ends of the range, 0 and 255, are accepted. A fraction,
  // a negative number, a nested array and a text in place of the array each have their own
  // wording.
  const argument_case cases[] = {
      {"scan_audio_directory", "{}",
       "invalid args `directory` for command `scan_audio_directory`: command "
       "scan_audio_directory missing required key directory"},
      {"save_downloaded_file_to_directory", R"({"bytes":[1]})",
       "invalid args `directory` for command `save_downloaded_file_to_directory`: command "
       "save_downloaded_file_to_directory missing required key directory"},
      {"save_downloaded_file_to_directory", R"({"directory":"/nowhere-x","bytes":[1]})",
       "invalid args `fileName` for command `save_downloaded_file_to_directory`: command "
       "save_downloaded_file_to_directory missing required key fileName"},
      {"save_downloaded_file_to_directory", R"({"directory":"/nowhere-x","fileName":"a"})",
       "invalid args `bytes` for command `save_downloaded_file_to_directory`: command "
       "save_downloaded_file_to_directory missing required key bytes"},
      {"save_downloaded_file_to_directory", R"({"directory":"/nowhere-x","fileName":"a","bytes":[0,255,256]})",
       "invalid args `bytes` for command `save_downloaded_file_to_directory`: expected a byte "
       "(an integer from 0 to 255) at index 2, found the number 256"},
      {"save_downloaded_file_to_directory", R"({"directory":"/nowhere-x","fileName":"a","bytes":[1.5]})",
       "invalid args `bytes` for command `save_downloaded_file_to_directory`: expected a byte "
       "(an integer from 0 to 255) at index 0, found the number 1.5"},
      {"save_downloaded_file_to_directory", R"({"directory":"/nowhere-x","fileName":"a","bytes":[1,-1]})",
       "invalid args `bytes` for command `save_downloaded_file_to_directory`: expected a byte "
       "(an integer from 0 to 255) at index 1, found the number -1"},
      {"save_downloaded_file_to_directory", R"({"directory":"/nowhere-x","fileName":"a","bytes":"AAEC"})",
       "invalid args `bytes` for command `save_downloaded_file_to_directory`: expected an array "
       "of bytes, found the text \"AAEC\""},
      {"save_downloaded_file_to_directory", R"({"directory":"/nowhere-x","fileName":"a","bytes":[[1]]})",
       "invalid args `bytes` for command `save_downloaded_file_to_directory`: expected a byte "
       "(an integer from 0 to 255) at index 0, found an array"},
      {"save_downloaded_file_to_directory", R"({"directory":null,"fileName":"a","bytes":[]})",
       "invalid args `directory` for command `save_downloaded_file_to_directory`: expected a "
       "text, found null"},
      {"save_downloaded_file", R"({"fileName":7,"bytes":[]})",
       "invalid args `fileName` for command `save_downloaded_file`: expected a text, found the "
       "number 7"},
      {"read_local_file_bytes", R"({"path":["/a"]})",
       "invalid args `path` for command `read_local_file_bytes`: expected a text, found an array"},
      {"read_local_file_head_bytes", R"({"maxBytes":1})",
       "invalid args `path` for command `read_local_file_head_bytes`: command "
       "read_local_file_head_bytes missing required key path"},
      {"open_path", R"({"path":true})",
       "invalid args `path` for command `open_path`: expected a text, found the boolean true"},
      {"open_parent_directory", R"({"path":{}})",
       "invalid args `path` for command `open_parent_directory`: expected a text, found an "
       "object"},
      {"initialize_import_workspace", "{}",
       "invalid args `directory` for command `initialize_import_workspace`: command "
       "initialize_import_workspace missing required key directory"},
      {"scan_import_workspace", R"({"dir":"/x"})",
       "invalid args `directory` for command `scan_import_workspace`: command "
       "scan_import_workspace missing required key directory"},
      {"store_secret", R"({"value":"v"})",
       "invalid args `key` for command `store_secret`: command store_secret missing required "
       "key key"},
      {"store_secret", R"({"key":"k"})",
       "invalid args `value` for command `store_secret`: command store_secret missing required "
       "key value"},
      {"read_secret", R"({"key":null})", "invalid args `key` for command `read_secret`: expected a text, found null"},
      {"delete_secret", "{}",
       "invalid args `key` for command `delete_secret`: command delete_secret missing required "
       "key key"},
  };
  for (const auto& c : cases) {
    auto r = invoke(c.command, c.args);
    // The arguments are printed too on failure, since several cases share one command.
    EXPECT_EQ(r.error(), c.error) << c.command << " " << c.args;
  }
}

// The fault lies in the arguments as a whole, yet the message is still tied to "path", the key the
// command asks for.
TEST(Dispatch, ArgumentsThatAreNoObjectFailOnTheFirstKey) {
  // Byte positions count from 0. The unterminated object is 12 bytes long, so the fault is
  // reported at 12, just past its end; in the last case the brace is at 12, the space at 13 and
  // the stray "x" at 14.
  const argument_case cases[] = {
      {"read_local_file_bytes", "[]",
       "invalid args `path` for command `read_local_file_bytes`: the arguments are not a valid "
       "JSON object: expected a JSON object, found an array"},
      {"read_local_file_bytes", R"({"path":"/a")",
       "invalid args `path` for command `read_local_file_bytes`: the arguments are not a valid "
       "JSON object: unterminated object at byte 12"},
      {"read_local_file_bytes", "",
       "invalid args `path` for command `read_local_file_bytes`: the arguments are not a valid "
       "JSON object: expected a JSON object, found nothing"},
      {"read_local_file_bytes", R"({"path":"/a"} x)",
       "invalid args `path` for command `read_local_file_bytes`: the arguments are not a valid "
       "JSON object: trailing characters at byte 14"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke(c.command, c.args).error(), c.error) << c.args;
  }
}

// A suite name of its own, because GoogleTest does not let TEST and TEST_F share one.
class DispatchFiles : public temp_folder_test {};

// The number is judged by how it is written, not by its value: "1.0" and "1e3" are whole numbers
// and "-0" is zero, yet all three are refused. The error repeats the number as it was sent.
TEST_F(DispatchFiles, MaxBytesMustBeAnUnsignedIntegerWithoutFractionOrExponent) {
  // The file exists, so a refusal can only come from maxBytes.
  auto file = dir.write("a.bin", "abc");
  const std::string prefix =
      "invalid args `maxBytes` for command `read_local_file_head_bytes`: expected an unsigned "
      "64-bit integer, found ";
  // The upper limit is tested from both sides: 18446744073709551616 is 2 to the power 64 and one
  // too many, while 18446744073709551615 is in the accepted list below. Only the former adds "(out
  // of range)", as it is otherwise well formed.
  struct {
    const char* max_bytes;
    const char* found;
  } refused[] = {
      {"-1", "the number -1"},       {"-0", "the number -0"},
      {"1.5", "the number 1.5"},     {"1.0", "the number 1.0"},
      {"1e3", "the number 1e3"},     {"18446744073709551616", "the number 18446744073709551616 (out of range)"},
      {"\"16\"", "the text \"16\""}, {"null", "null"},
      {"[16]", "an array"},
  };
  for (const auto& c : refused) {
    // The value is put in unquoted, so that each case can be any JSON: a number, a text with its
    // own quotes, null or an array.
    std::string a = R"({"path":)" + json::quote(text_of(file)) + R"(,"maxBytes":)" + c.max_bytes + "}";
    EXPECT_EQ(invoke("read_local_file_head_bytes", a).error(), prefix + c.found) << c.max_bytes;
  }
  // The largest 64-bit value, the exact length of the three-byte file and one byte less. Only
  // success is checked, not how many bytes come back.
  for (const char* accepted : {"18446744073709551615", "3", "2"}) {
    std::string a = R"({"path":)" + json::quote(text_of(file)) + R"(,"maxBytes":)" + accepted + "}";
    auto r = invoke("read_local_file_head_bytes", a);
    ASSERT_TRUE(r.ok()) << accepted << " " << r.out;
  }
}

// A key the command does not ask for is not checked at all: the maxBytes of -5 here would be
// refused by read_local_file_head_bytes.
TEST_F(DispatchFiles, ExtraKeysAreIgnoredAndTheLastOfARepeatedKeyCounts) {
  auto file = dir.write("a.bin", "xy");
  // The first path leads nowhere, so the call can only succeed if the second one replaces it.
  std::string a =
      R"({"zzz":[1,2,{"deep":null}],"path":"/nowhere","maxBytes":-5,"path":)" + json::quote(text_of(file)) + "}";
  auto r = invoke("read_local_file_bytes", a);
  ASSERT_TRUE(r.ok()) << r.out;
  // 120 and 121 are the codes of "x" and "y".
  EXPECT_EQ(r.out, R"({"ok":{"fileName":"a.bin","bytes":[120,121]}})");
}

// The file is written under its plain name and then asked for by an escaped spelling, so the read
// succeeds only if the decoding gives the same name byte for byte.
TEST_F(DispatchFiles, EscapedTextsAreDecoded) {
  // Windows names cannot hold a '"': there the quotes are written as \u0027 escapes.
  const std::string name = testing::windows_build ? "歌 'q'.txt" : "歌 \"q\".txt";
  auto file = dir.write(name, "1");
  // The same name written with \u escapes, an escaped slash and escaped quotes.
  std::string escaped = json::quote(dir.text());  // a Windows folder's "\" must be escaped too
  // Takes off the quotes that json::quote puts around the text, as the folder is only the start of
  // a longer string here.
  escaped = escaped.substr(1, escaped.size() - 2);
  const std::string quoted = testing::windows_build ? R"(\u0027q\u0027)" : R"(\"q\")";
  std::string a = R"({"path":")" + escaped + R"(\/\u6b4c )" + quoted + R"(.txt"})";
  auto r = invoke("read_local_file_bytes", a);
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.file_name(), name);
  // Half of a surrogate pair stands for no character, so it is an error of the argument and no
  // file is looked for.
  EXPECT_EQ(invoke("read_local_file_bytes", R"({"path":"\ud800"})").error(),
            "invalid args `path` for command `read_local_file_bytes`: unpaired surrogate escape");
}

// No command, a third positional argument, two options without their value, an unknown option, and
// a dialog script that does not exist. All are told on the error stream and leave the output
// empty, so a caller that reads replies never takes the usage text for one.
TEST(InvokeTool, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"ping", "{}", "extra"},
      {"--dialog-script"},
      {"--opener-log"},
      {"--bogus", "ping"},
      {"--dialog-script", "/nonexistent/script.json", "ping"},
  };
  for (const auto& argv : cases) {
    auto r = invoke_argv(argv);
    // The first case has no element to print, hence the test before argv[0].
    EXPECT_EQ(r.exit_code, 2) << (argv.empty() ? "(none)" : argv[0]);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: orvale-invoke"), std::string::npos);
  }
}

// Leaving the arguments out differs from passing an empty text: the error is a missing key,
// whereas "" is reported above as no valid JSON object.
TEST(InvokeTool, ArgumentsDefaultToAnEmptyObject) {
  auto r = invoke_argv({"scan_audio_directory"});
  EXPECT_EQ(r.error(),
            "invalid args `directory` for command `scan_audio_directory`: command "
            "scan_audio_directory missing required key directory");
  EXPECT_EQ(r.exit_code, 0);
}

// The scripts are broken JSON, an object where a list is expected, a "paths" that is a text, and a
// list entry that is a number. Each must end the tool with the usage status, even though the
// command itself is named properly.
TEST_F(DispatchFiles, MalformedDialogScriptIsAUsageError) {
  for (const char* script : {"{", R"({"paths":[]})", R"([{"paths":"x"}])", R"([1])"}) {
    auto file = dir.write("script.json", script);
    auto r = invoke_argv({"--dialog-script", text_of(file), "select_directory"});
    EXPECT_EQ(r.exit_code, 2) << script;
  }
}

}  // namespace
}  // namespace orvale::blackbox
