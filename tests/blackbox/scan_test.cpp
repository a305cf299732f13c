// Folder scans through orvale-invoke on real folders.
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>

#include <gtest/gtest.h>

#include "invoke.hpp"
#include "platform.hpp"

namespace orvale::blackbox {
namespace {

using ojson = nlohmann::ordered_json;
using orvale::testing::windows_build;

// Each test lays out a folder tree under `dir`, runs the scan command on it and compares the JSON
// reply. Expected paths go through p(), because the scan writes them with the platform's own
// separators.
class ScanCommand : public temp_folder_test {
 protected:
  invoke_result scan(const std::string& directory, const invoke_options& options = {}) {
    return invoke("scan_audio_directory", args({{"directory", directory}}), options);
  }
  // Keeps the reply's order, so comparing the result checks the sorting as well as which files
  // were found. The copy in `v` keeps the JSON alive while the loop walks it.
  std::vector<std::string> entry_paths(const invoke_result& r) {
    std::vector<std::string> out;
    ojson v = r.value();
    for (const auto& e : v["entries"]) out.push_back(e["path"]);
    return out;
  }
  // The path of `rel` (written with "/") below the test's folder, as the scan writes it.
  std::string p(const std::string& rel) { return dir.text() + with_separators("/" + rel); }
  // Makes the parent folders first, since creating a link does not. `target` is stored as given,
  // so a relative one such as ".." is resolved from the folder that holds the link.
  void link(const std::string& rel, const std::string& target) {
    std::filesystem::create_directories((dir / rel).parent_path());
    std::filesystem::create_directory_symlink(fs_path(target), dir / rel);
  }
};

// Only the last extension counts, in either case: "song.mp3.bak" is left out, and so is ".mp3",
// whose leading dot starts a bare name and not an extension. A hidden file with a real extension
// is listed.
TEST_F(ScanCommand, MixedCaseHiddenAndExtensionlessNames) {
  dir.write("m/Song.MP3", "abc");
  dir.write("m/.quiet.Flac", "");
  dir.write("m/sub/tune.ogg", "");
  dir.write("m/noext", "");
  dir.write("m/.mp3", "");
  dir.write("m/song.", "");
  dir.write("m/song.mp3.bak", "");
  dir.write("m/cover.jpg", "");
  auto r = scan(p("m"));
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.value()["directory"], p("m"));
  EXPECT_EQ(entry_paths(r), (std::vector<std::string>{p("m/.quiet.Flac"), p("m/Song.MP3"), p("m/sub/tune.ogg")}));
  // ordered_json keeps the keys as the reply wrote them, so the check below also fixes their
  // order.
  const ojson song = r.value()["entries"][1];
  std::vector<std::string> keys;
  for (const auto& [key, value] : song.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "fileName", "fileSize", "modifiedAt", "fileFormat", "lyricPath",
                                            "lyricBytes", "title", "singer", "album"}));
  EXPECT_EQ(song["fileName"], "Song.MP3");
  EXPECT_EQ(song["fileFormat"], "MP3");
  EXPECT_EQ(song["fileSize"], 3);
  // The format is the extension as spelled in the file name, with no change of case.
  EXPECT_EQ(r.value()["entries"][0]["fileFormat"], "Flac");
}

// A .lrc file wins over .txt, and .txt over .krc. For b.mp3 the name b.lrc belongs to a folder, so
// it is passed over and b.txt is taken.
TEST_F(ScanCommand, SidecarPrecedenceAndSizeCap) {
  dir.write("m/a.mp3", "");
  dir.write("m/a.lrc", "L");
  dir.write("m/a.txt", "T");
  dir.write("m/b.mp3", "");
  std::filesystem::create_directories(dir / "m/b.lrc");
  dir.write("m/b.txt", "T");
  dir.write("m/b.krc", "K");
  dir.write("m/c.mp3", "");
  // 2,097,152 bytes (2 * 1024 * 1024) is the largest lyric whose bytes are sent. One byte more, as
  // in d.lrc, still gives lyricPath, but lyricBytes is null.
  dir.write("m/c.lrc", std::string(2'097'152, 'x'));
  dir.write("m/d.mp3", "");
  dir.write("m/d.lrc", std::string(2'097'153, 'x'));
  auto r = scan(p("m"));
  // The reply spells out megabytes of lyric bytes as numbers, so a failure message shows just its
  // start.
  ASSERT_TRUE(r.ok()) << r.out.substr(0, 300);
  const ojson e = r.value()["entries"];
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0]["lyricPath"], p("m/a.lrc"));
  EXPECT_EQ(e[0]["lyricBytes"], ojson::array({'L'}));
  EXPECT_EQ(e[1]["lyricPath"], p("m/b.txt"));
  EXPECT_EQ(e[2]["lyricPath"], p("m/c.lrc"));
  ASSERT_TRUE(e[2]["lyricBytes"].is_array());
  EXPECT_EQ(e[2]["lyricBytes"].size(), 2'097'152u);
  EXPECT_EQ(e[3]["lyricPath"], p("m/d.lrc"));
  EXPECT_EQ(e[3]["lyricBytes"], nullptr);
}

// "m/loop" and "m/deep/up" both lead back to "m", an ancestor, and add no entries. "m/one" and
// "m/two" share a target but neither lies inside the other, so both are listed. A walk that
// skipped every folder seen before would lose m/two/s.wav.
TEST_F(ScanCommand, LinkCycleEndsAndTwoLinksToOneFolderListItTwice) {
  if (windows_build) GTEST_SKIP() << symbolic_links_skip;
  dir.write("m/a.mp3", "");
  link("m/loop", p("m"));
  link("m/deep/up", "..");
  dir.write("shared/s.wav", "");
  link("m/one", p("shared"));
  link("m/two", p("shared"));
  auto r = scan(p("m"));
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(entry_paths(r), (std::vector<std::string>{p("m/a.mp3"), p("m/one/s.wav"), p("m/two/s.wav")}));
}

TEST_F(ScanCommand, DirectoryTextIsKeptAndRelativeTextsUseTheWorkingFolder) {
  dir.write("m/a.mp3", "");
  auto trailing = scan(p("m") + "/");
  ASSERT_TRUE(trailing.ok());
  EXPECT_EQ(trailing.value()["directory"], p("m") + "/");
  // Nothing is put after a separator that is there already.
  EXPECT_EQ(entry_paths(trailing), std::vector<std::string>{p("m") + "/a.mp3"});

  // A relative directory is resolved against the child's working folder, and the reply keeps it
  // relative.
  invoke_options in_dir;
  in_dir.cwd = dir.path();
  auto relative = scan("m", in_dir);
  ASSERT_TRUE(relative.ok()) << relative.out;
  EXPECT_EQ(relative.value()["directory"], "m");
  EXPECT_EQ(entry_paths(relative), std::vector<std::string>{with_separators("m/a.mp3")});
}

TEST_F(ScanCommand, Errors) {
  dir.write("file.mp3", "");
  struct {
    std::string directory;
    std::string error;
  } cases[] = {
      {p("file.mp3"), "请选择文件夹"},
      {p("missing"), "目录不存在"},
      {"", "目录不存在"},
  };
  // An existing file and a missing path give different texts; an empty path counts as missing.
  for (const auto& c : cases) {
    auto r = scan(c.directory);
    EXPECT_EQ(r.error(), c.error) << c.directory;
  }
  auto no_key = invoke("scan_audio_directory", "{}");
  EXPECT_EQ(no_key.error(),
            "invalid args `directory` for command `scan_audio_directory`: command scan_audio_directory missing "
            "required key directory");
}

TEST_F(ScanCommand, NonUtf8NamesArriveAsReplacementCharacters) {
  if (windows_build)
    GTEST_SKIP() << "needs a file name that is not valid UTF-8; Windows names are UTF-16 and cannot hold the byte";
  // The byte FF cannot occur in UTF-8. It arrives as U+FFFD, the three bytes EF BF BD.
  dir.write("m/x\xFF.mp3", "");
  auto r = scan(p("m"));
  ASSERT_TRUE(r.ok()) << r.out;
  const ojson e = r.value()["entries"][0];
  EXPECT_EQ(e["path"], p("m/x\xEF\xBF\xBD.mp3"));
  // For such a name fileName holds the whole path, not just its last part.
  EXPECT_EQ(e["fileName"], e["path"]);
}

TEST_F(ScanCommand, TreesDeeperThanTheDescriptorLimitAreWalkedWhole) {
  if (windows_build) GTEST_SKIP() << "descriptor limits are Linux's";
#ifndef _WIN32
  // A chain 1,100 folders deep, run under `ulimit -n 1024`: the folder scan, the folder picker's
  // entries and the workspace counts all reach its deepest files.
  std::string rel = "m";
  std::vector<std::string> expected;
  // Songs land at levels 275, 550, 825 and 1100, hence the count of 4 below. One-letter folder
  // names add about 2,200 bytes in all, which leaves room under Linux's path limit of 4,096.
  for (int level = 1; level <= 1100; ++level) {
    rel += "/d";
    if (level % 275 == 0) {
      const std::string song = rel + "/song" + std::to_string(level) + ".mp3";
      dir.write(song, "x");
      expected.push_back(p(song));
    }
  }
  // Byte order puts the deepest song first: where two paths part, "d" sorts before "song".
  std::sort(expected.begin(), expected.end());
  invoke_options picker;
  picker.dialog_script = dir.write("script.json", R"([{"paths":[)" + ojson(p("m")).dump() + "]}]");

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  // Only the soft limit is lowered, so it can be raised again without privileges. A limit already
  // below 1024 stays as it is.
  lowered.rlim_cur = std::min<rlim_t>(before.rlim_cur, 1024);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);  // inherited by orvale-invoke
  auto scanned = scan(p("m"));
  auto picked = invoke("select_audio_directory_entries", "{}", picker);
  auto workspace = invoke("scan_import_workspace", args({{"directory", p("m")}}));
  ::setrlimit(RLIMIT_NOFILE, &before);

  // The checks wait until the limit is restored: a failing ASSERT leaves the test at once and
  // would keep the low limit for later tests in this process.
  ASSERT_TRUE(scanned.ok()) << scanned.out.substr(0, 300);
  EXPECT_EQ(entry_paths(scanned), expected);
  ASSERT_TRUE(picked.ok()) << picked.out.substr(0, 300);
  EXPECT_EQ(entry_paths(picked), expected);
  ASSERT_TRUE(workspace.ok()) << workspace.out.substr(0, 300);
  EXPECT_EQ(entry_paths(workspace), expected);
  EXPECT_EQ(workspace.value()["audioCount"], 4);
  EXPECT_EQ(workspace.value()["totalFiles"], 4);
#endif
}

// Plain byte order, without locale or case folding: "B" (42) comes before "a" (61), then space
// (20), "." (2E) and the separator decide among the "a" names. The Chinese name starts with a byte
// above ASCII and comes last.
TEST_F(ScanCommand, SortedByPathBytes) {
  for (const char* name : {"a.mp3", "B.mp3", "a b.mp3", "a/x.mp3", "雾.mp3"}) dir.write(std::string("m/") + name, "");
  auto r = scan(p("m"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(entry_paths(r),
            (std::vector<std::string>{p("m/B.mp3"), p("m/a b.mp3"), p("m/a.mp3"), p("m/a/x.mp3"), p("m/雾.mp3")}));
}

}  // namespace
}  // namespace orvale::blackbox
