// The scripted dialogs and the logging opener that stand in for the desktop in orvale-invoke
// and in the client under automation.
#include "shell/scripted/logging_opener.hpp"
#include "shell/scripted/scripted_dialogs.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace orvale::shell {
namespace {

namespace fs = std::filesystem;

// Every dialog call takes the next script entry, whichever kind of dialog it is, so the calls here
// must stay in step with the five entries.
TEST(ScriptedDialogs, AnswersInOrderThenCancels) {
  auto script = scripted_dialogs::parse(
      R"([{"paths":["/a","/b"]},{"cancel":true},{"paths":["/c"]},{"paths":[]},{"paths":["/d"]}])");
  ASSERT_TRUE(script) << script.error_text();
  scripted_dialogs dialogs(std::move(script.value()));
  // The first entry's whole list comes back from pick_files, while save_file and pick_file below
  // each give the single path of theirs.
  EXPECT_EQ(dialogs.pick_files(std::nullopt), (std::vector<fs::path>{"/a", "/b"}));
  EXPECT_EQ(dialogs.pick_folder(), std::nullopt);
  EXPECT_EQ(dialogs.save_file("x.mp3"), fs::path("/c"));
  // The empty list uses up its entry, so the next call gets "/d".
  EXPECT_EQ(dialogs.pick_file(std::nullopt), std::nullopt);  // no path chosen
  EXPECT_EQ(dialogs.pick_file(file_filter{"Audio", {"mp3"}}), fs::path("/d"));
  EXPECT_EQ(dialogs.pick_files(std::nullopt), std::nullopt);  // used up
  EXPECT_EQ(dialogs.pick_folder(), std::nullopt);
}

TEST(ScriptedDialogs, MalformedScriptsAreRefused) {
  for (const char* text :
       {"", "{", "{}", "[1]", R"([{"paths":"/a"}])", R"([{"paths":[1]}])", R"([{"cancel":false}])", R"([{}])"}) {
    EXPECT_FALSE(scripted_dialogs::parse(text)) << text;
  }
  EXPECT_FALSE(scripted_dialogs::load("/nonexistent/dialogs.json"));
}

TEST(LoggingOpener, AppendsEachTargetAndRefusesWhatIsMissing) {
  std::string pattern = (fs::temp_directory_path() / "orvale-opener.XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so pattern holds the real folder only
  // after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path root = pattern;
  logging_opener opener(root / "log");
  EXPECT_TRUE(opener.open(root));
  // The "." stays in the logged line below: targets are recorded as given, not normalised.
  EXPECT_TRUE(opener.open(root / "."));
  auto missing = opener.open(root / "gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error_text(), "No such file or directory (os error 2)");
  // The opener is still alive here, so both lines must already have reached the disk. The exact
  // match also shows that the refused target left no line.
  std::ifstream in(root / "log");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log, root.string() + "\n" + (root / ".").string() + "\n");
  fs::remove_all(root);
}

}  // namespace
}  // namespace orvale::shell
