// The native pickers through orvale-invoke with scripted dialogs.
#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "invoke.hpp"

namespace orvale::blackbox {
namespace {

using ojson = nlohmann::ordered_json;

// Each test puts real files below its temporary folder, hands a picker command one scripted answer
// through `pick`, and compares the reply with paths built by `p`, since replies carry the
// platform's separators. The script file lies in the same folder, so the tests that list a folder
// keep their songs in a subfolder such as `m`.
class PickerCommands : public temp_folder_test {
 protected:
  // Runs `command` with the dialog answers in `script` (a JSON array).
  invoke_result pick(const std::string& command, const ojson& script) {
    // One file name serves for all calls: a second `pick` in a test replaces the first one's
    // answers.
    auto file = dir.write("dialog-script.json", script.dump());
    invoke_options options;
    options.dialog_script = file;
    return invoke(command, "{}", options);
  }
  // One dialog answer listing the chosen paths: `chose({"a", "b"})` gives `[{"paths":["a","b"]}]`.
  static ojson chose(std::vector<std::string> paths) { return ojson::array({{{"paths", paths}}}); }
  // The path of `rel` (written with "/") below the test's folder, with the platform's separators.
  std::string p(const std::string& rel) { return dir.text() + with_separators("/" + rel); }
};

// Pickers of several files reply an empty list, the others null, so the page can tell a cancelled
// folder choice from a chosen folder without songs.
TEST_F(PickerCommands, CancelGivesTheEmptyValueNeverAnError) {
  struct {
    const char* command;
    ojson empty;
  } cases[] = {
      {"select_audio_files", ojson::array()},
      {"select_audio_entries", ojson::array()},
      {"select_audio_directory_entries", nullptr},
      {"select_lyric_file", nullptr},
      {"select_directory", nullptr},
      {"select_import_workspace", nullptr},
  };
  for (const auto& c : cases) {
    auto cancelled = pick(c.command, ojson::array({{{"cancel", true}}}));
    ASSERT_TRUE(cancelled.ok()) << c.command << ": " << cancelled.out;
    EXPECT_EQ(cancelled.value(), c.empty) << c.command;
    auto no_script = invoke(c.command);  // no dialog answer at all counts the same
    ASSERT_TRUE(no_script.ok()) << c.command;
    EXPECT_EQ(no_script.value(), c.empty) << c.command;
  }
}

// The names are picked so that the two orders differ: by bytes "B" (0x42) comes before "a" (0x61),
// while the dialog gives a.mp3 first.
TEST_F(PickerCommands, EntriesKeepTheDialogsOrder) {
  dir.write("m/a.mp3", "aa");
  dir.write("m/B.mp3", "b");
  dir.write("m/a.lrc", "[00:00]");
  auto r = pick("select_audio_entries", chose({p("m/a.mp3"), p("m/B.mp3")}));
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_EQ(r.value().size(), 2u);
  EXPECT_EQ(r.value()[0]["path"], p("m/a.mp3"));
  EXPECT_EQ(r.value()[0]["fileSize"], 2);
  EXPECT_EQ(r.value()[0]["lyricPath"], p("m/a.lrc"));
  EXPECT_EQ(r.value()[0]["lyricBytes"].size(), 7u);
  EXPECT_EQ(r.value()[1]["path"], p("m/B.mp3"));
  // The three keys have to be present with null: `e` is const, and the const `operator[]` of
  // nlohmann's json adds no missing key.
  for (const auto& e : r.value()) {
    EXPECT_EQ(e["title"], nullptr);
    EXPECT_EQ(e["singer"], nullptr);
    EXPECT_EQ(e["album"], nullptr);
  }
  // A scan of the same folder sorts B.mp3 first.
  auto scanned = invoke("scan_audio_directory", args({{"directory", p("m")}}));
  EXPECT_EQ(scanned.value()["entries"][0]["path"], p("m/B.mp3"));
}

// A chosen file needs no audio extension: the format is the text after the dot, or "" for a name
// without one.
TEST_F(PickerCommands, EntriesSkipTheAudioTest) {
  dir.write("notes.txt", "words");
  dir.write("raw", "");
  auto r = pick("select_audio_entries", chose({p("notes.txt"), p("raw")}));
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.value()[0]["fileFormat"], "txt");
  EXPECT_EQ(r.value()[0]["lyricPath"], p("notes.txt"));  // its own stem with txt
  EXPECT_EQ(r.value()[1]["fileFormat"], "");
  EXPECT_EQ(r.value()[1]["fileName"], "raw");
}

// The missing file stands between two good ones, so neither may come back as a partial list.
// Number 2 means a missing file on Linux and Windows alike.
TEST_F(PickerCommands, OneVanishedFileFailsTheWholeChoice) {
  dir.write("a.mp3", "");
  dir.write("c.mp3", "");
  auto r = pick("select_audio_entries", chose({p("a.mp3"), p("deleted.mp3"), p("c.mp3")}));
  EXPECT_EQ(r.error(), os_error_text(2)) << r.out;  // no such file
}

// None of these paths exists, yet each comes back as chosen, with z.mp3 still ahead of a.flac.
TEST_F(PickerCommands, PathPickersReplyTheTextWithoutLookingAtIt) {
  auto files = pick("select_audio_files", chose({p("z.mp3"), p("a.flac")}));
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(files.value(), ojson::array({p("z.mp3"), p("a.flac")}));
  auto lyric = pick("select_lyric_file", chose({p("none.lrc")}));
  EXPECT_EQ(lyric.value(), p("none.lrc"));
  auto folder = pick("select_directory", chose({p("not/there")}));
  auto workspace = pick("select_import_workspace", chose({p("not/there")}));
  EXPECT_EQ(folder.value(), p("not/there"));
  EXPECT_EQ(workspace.out, folder.out);
}

// The rescan is fed the directory from the picker's own reply, and the raw outputs are compared,
// so key order and formatting must agree too. Two entries are right: 1.flac counts from its
// subfolder, 2.krc is no song.
TEST_F(PickerCommands, FolderEntriesEqualALaterRescan) {
  dir.write("m/x/1.flac", "1");
  dir.write("m/2.wav", "22");
  dir.write("m/2.krc", "k");
  auto picked = pick("select_audio_directory_entries", chose({p("m")}));
  ASSERT_TRUE(picked.ok()) << picked.out;
  EXPECT_EQ(picked.value()["directory"], p("m"));
  EXPECT_EQ(picked.value()["entries"].size(), 2u);
  auto rescan = invoke("scan_audio_directory", args({{"directory", picked.value()["directory"]}}));
  EXPECT_EQ(rescan.out, picked.out);
}

// A path that is a file and a path that is missing get different messages.
TEST_F(PickerCommands, FolderEntriesErrorsAndEmptyFolder) {
  dir.write("file.mp3", "");
  std::filesystem::create_directories(dir / "empty");
  EXPECT_EQ(pick("select_audio_directory_entries", chose({p("file.mp3")})).error(), "请选择文件夹");
  EXPECT_EQ(pick("select_audio_directory_entries", chose({p("gone")})).error(), "目录不存在");
  auto empty = pick("select_audio_directory_entries", chose({p("empty")}));
  EXPECT_EQ(empty.value(), ojson({{"directory", p("empty")}, {"entries", ojson::array()}}));
}

}  // namespace
}  // namespace orvale::blackbox
