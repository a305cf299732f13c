/*
 * Runs the picker commands against dialogs that open no window. recording_dialogs notes what is
 * asked and answers from a preset list, and the tests compare the recorded calls, the reply's JSON
 * and the error texts. Real files with names that are not UTF-8 show what happens when a chosen
 * path passes through text.
 */
#include "commands/pickers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_temp_tree.hpp"

namespace orvale::commands {
namespace {

using json = nlohmann::ordered_json;

// Records what each picker asks for and answers with `chosen` (nullopt = cancelled).
class recording_dialogs final : public shell::file_dialogs {
 public:
  std::optional<std::vector<std::filesystem::path>> chosen;
  std::vector<std::string> kinds;
  // Grows together with kinds, one entry per call, so the same index in both belongs to the same
  // dialog.
  std::vector<std::optional<shell::file_filter>> filters;

  std::optional<std::filesystem::path> pick_file(const std::optional<shell::file_filter>& filter) override {
    record("file", filter);
    // An empty list counts as cancelled here, since front() on an empty vector is undefined.
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen->front();
  }
  std::optional<std::vector<std::filesystem::path>> pick_files(
      const std::optional<shell::file_filter>& filter) override {
    record("files", filter);
    // Handed on as it is, so a test can answer with a list that is present but empty.
    return chosen;
  }
  std::optional<std::filesystem::path> pick_folder() override {
    record("folder", std::nullopt);
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen->front();
  }
  std::optional<std::filesystem::path> save_file(const std::string&) override {
    record("save", std::nullopt);
    return std::nullopt;
  }

 private:
  void record(const char* kind, const std::optional<shell::file_filter>& filter) {
    kinds.emplace_back(kind);
    filters.push_back(filter);
  }
};

TEST(Pickers, EachAsksForItsKindAndFilter) {
  using picker = result<payload> (*)(shell::file_dialogs&);
  const std::vector<std::string> audio = {"mp3", "flac", "wav", "m4a", "aac", "ogg"};
  const std::vector<std::string> lyric = {"lrc", "txt", "krc"};
  struct {
    const char* name;
    picker run;
    const char* kind;
    std::optional<std::pair<std::string, std::vector<std::string>>> filter;
  } cases[] = {
      {"select_audio_files", select_audio_files, "files", std::pair{std::string("Audio"), audio}},
      {"select_audio_entries", select_audio_entries, "files", std::pair{std::string("Audio"), audio}},
      {"select_audio_directory_entries", select_audio_directory_entries, "folder", std::nullopt},
      {"select_lyric_file", select_lyric_file, "file", std::pair{std::string("Lyric"), lyric}},
      {"select_directory", select_directory, "folder", std::nullopt},
      {"select_import_workspace", select_import_workspace, "folder", std::nullopt},
  };
  for (const auto& c : cases) {
    // New for each case, so kinds holds this command's calls alone and a second dialog would fail
    // the comparison.
    recording_dialogs dialogs;
    // Nothing is chosen, so this also checks that a cancelled dialog is a success and no error.
    ASSERT_TRUE(c.run(dialogs).ok()) << c.name;
    ASSERT_EQ(dialogs.kinds, std::vector<std::string>{c.kind}) << c.name;
    // Stops the test on a mismatch, so the filter read below is there.
    ASSERT_EQ(dialogs.filters[0].has_value(), c.filter.has_value()) << c.name;
    if (c.filter) {
      EXPECT_EQ(dialogs.filters[0]->name, c.filter->first) << c.name;
      EXPECT_EQ(dialogs.filters[0]->extensions, c.filter->second) << c.name;
    }
  }
}

TEST(Pickers, ChosenNameThatIsNotUtf8ReachesThePageAsReplacementCharacters) {
  orvale::testing::temp_tree t;
  std::string raw = t.file("x\xFF.mp3");
  // The path as the page sees it, with U+FFFD in place of the 0xFF byte; no file of that name is
  // made.
  std::string text = t.path("x\xEF\xBF\xBD.mp3");
  t.dir("d\xFF");

  recording_dialogs dialogs;
  dialogs.chosen = std::vector<std::filesystem::path>{raw};
  auto files = orvale::testing::reply_json(select_audio_files(dialogs));
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(*files, json::array({text}));
  // dump() throws on text that is not valid UTF-8, so this proves the replacement happened before
  // the JSON was built.
  EXPECT_NO_THROW(files->dump());

  // The command reads the path made from the text, which names nothing.
  auto entries = select_audio_entries(dialogs);
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error_text(), "No such file or directory (os error 2)");

  // The folder exists under its raw name, yet reading its entries fails, because the replaced text
  // is looked up.
  dialogs.chosen = std::vector<std::filesystem::path>{t.path("d\xFF")};
  auto folder = select_audio_directory_entries(dialogs);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error_text(), "目录不存在");
  // The same choice succeeds here: the reply is the replaced text alone.
  auto plain = orvale::testing::reply_json(select_directory(dialogs));
  EXPECT_EQ(*plain, json(t.path("d\xEF\xBF\xBD")));
}

TEST(Pickers, EmptyAnswerListCountsAsNothingChosen) {
  recording_dialogs dialogs;
  dialogs.chosen = std::vector<std::filesystem::path>{};
  EXPECT_EQ(select_audio_entries(dialogs)->json, "[]");
  EXPECT_EQ(select_audio_files(dialogs)->json, "[]");
}

}  // namespace
}  // namespace orvale::commands
