// Import workspace set-up and scan through orvale-invoke on real folders.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "invoke.hpp"
#include "platform.hpp"

namespace orvale::blackbox {
namespace {

using ojson = nlohmann::ordered_json;
using orvale::testing::windows_build;

// Put in front of each expected CSV header below. It is three bytes long, and the expected file
// sizes include it.
const std::string bom = "\xEF\xBB\xBF";
// The three template names are UTF-8 text. Joined to a path they go through fs_path, and names()
// turns them back with text_of, so comparisons are made on UTF-8 text.
const char* singer_name = "音乐资料-歌手.csv";
const char* album_name = "音乐资料-专辑.csv";
const char* song_name = "音乐资料-歌曲.csv";
// Set-up gives this text for an empty directory and for a plain file. The scan gives it for a
// plain file only; an empty directory has another text there.
constexpr const char* not_a_folder = "请选择一个文件夹作为资料包工作区";

// Calls both commands through invoke on folders below dir and looks at the disk itself afterwards,
// so a reply that claims more than was written is caught.
class WorkspaceCommands : public temp_folder_test {
 protected:
  invoke_result init(const std::string& directory) {
    return invoke("initialize_import_workspace", args({{"directory", directory}}));
  }
  invoke_result scan(const std::string& directory) {
    return invoke("scan_import_workspace", args({{"directory", directory}}));
  }
  // The text of `rel` below the test folder, with the platform's separators throughout.
  std::string p(const std::string& rel) { return text_of((dir / rel).make_preferred()); }
  // Lists one level only. Directory iteration has no fixed order, so the names are sorted by
  // bytes: README.txt comes before the lower-case folders and the Chinese names come last.
  std::vector<std::string> names(const std::string& rel) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir / rel)) out.push_back(text_of(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }
};

// None of the folders on the way to ws exists beforehand, so set-up has to create the parents as
// well.
TEST_F(WorkspaceCommands, FreshSetUpWritesTheFourFilesExactly) {
  std::string ws = p("deep/er/ws");
  auto r = init(ws);
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(dir.read(dir / "deep/er/ws" / fs_path(singer_name)), bom + "歌手名,别名,语种,风格,地区,头像文件,简介\r\n");
  EXPECT_EQ(dir.read(dir / "deep/er/ws" / fs_path(album_name)),
            bom + "专辑名,歌手名,发行年份,唱片公司,风格,语种,封面文件,简介\r\n");
  EXPECT_EQ(dir.read(dir / "deep/er/ws" / fs_path(song_name)),
            bom + "歌曲名,歌手名,专辑名,音轨号,音频文件,歌词文件,风格,语种\r\n");
  std::string readme = dir.read(dir / "deep/er/ws/README.txt");
  EXPECT_EQ(readme.size(), 915u);
  EXPECT_EQ(readme.substr(0, 3), "音");  // no byte-order mark
  EXPECT_EQ(readme.substr(readme.size() - 2), "\r\n");
  // A Chinese character takes three bytes: 3 for the mark, 17 characters at 3, 6 commas and 2 for
  // the line end make 62. The other two headers have 24 characters and 7 commas, which makes 84.
  EXPECT_EQ(std::filesystem::file_size(dir / "deep/er/ws" / fs_path(singer_name)), 62u);
  EXPECT_EQ(std::filesystem::file_size(dir / "deep/er/ws" / fs_path(album_name)), 84u);
  EXPECT_EQ(std::filesystem::file_size(dir / "deep/er/ws" / fs_path(song_name)), 84u);
  EXPECT_EQ(names("deep/er/ws"), (std::vector<std::string>{"README.txt", "albums", "artists", "lyrics", "songs",
                                                           album_name, singer_name, song_name}));
  ojson v = r.value();
  EXPECT_EQ(v["directory"], ws);
  EXPECT_TRUE(v["initialized"].get<bool>());
  EXPECT_TRUE(v["hasExcel"].get<bool>());
  EXPECT_TRUE(v["hasReadme"].get<bool>());
  EXPECT_EQ(v["missingDirs"], ojson::array());
  EXPECT_EQ(v["totalFiles"], 4);
  // The four files together: 62 + 84 + 84 + 915.
  EXPECT_EQ(v["totalBytes"], 1145);
  EXPECT_EQ(v["lyricCount"], 1);
  for (const char* zero : {"audioCount", "artistImageCount", "albumImageCount", "otherImageCount", "templateSongCount"})
    EXPECT_EQ(v[zero], 0) << zero;
  for (const char* empty : {"templateErrors", "artists", "albums", "entries"})
    EXPECT_EQ(v[empty], ojson::array()) << empty;
  // Compares the raw output, so key order and spacing must agree too, not just the values.
  EXPECT_EQ(scan(ws).out, r.out);  // the reply is the scan
}

TEST_F(WorkspaceCommands, SecondCallChangesNoByteOrTime) {
  std::string ws = p("ws");
  ASSERT_TRUE(init(ws).ok());
  // Keyed by path text, holding contents and write time; folders have empty contents. Folder times
  // count as well, since making and removing a temporary file inside one would move its time.
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(fs_path(ws)))
    before[text_of(e.path())] = {e.is_regular_file() ? dir.read(e.path()) : "", e.last_write_time()};
  // Taken between the snapshot and the second set-up, so it describes the untouched workspace that
  // the second reply is compared with.
  auto first = scan(ws);
  auto again = init(ws);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.out, first.out);
  std::size_t seen = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(fs_path(ws))) {
    auto it = before.find(text_of(e.path()));
    ASSERT_NE(it, before.end()) << e.path();
    EXPECT_EQ(it->second.first, e.is_regular_file() ? dir.read(e.path()) : "") << e.path();
    EXPECT_EQ(it->second.second, e.last_write_time()) << e.path();
    ++seen;
  }
  // The lookup in the loop catches entries that are new; this count catches entries that have
  // gone.
  EXPECT_EQ(seen, before.size());
}

TEST_F(WorkspaceCommands, EmptyTextAndAFileAreRefusedWithoutCreatingAnything) {
  dir.write("plain.txt", "x");
  EXPECT_EQ(init("").error(), not_a_folder);
  EXPECT_EQ(init(p("plain.txt")).error(), not_a_folder);
  EXPECT_EQ(names(""), std::vector<std::string>{"plain.txt"});
  // An empty directory could be taken for the current folder. Running inside the test folder makes
  // files written that way show up in the listing below.
  invoke_options in_dir;
  in_dir.cwd = dir.path();
  auto r = invoke("initialize_import_workspace", args({{"directory", ""}}), in_dir);
  EXPECT_EQ(r.error(), not_a_folder);
  EXPECT_EQ(names(""), std::vector<std::string>{"plain.txt"});
}

TEST_F(WorkspaceCommands, FileNamedLikeASubFolderStopsAfterTheEarlierFolders) {
  dir.write("ws/songs", "mine");
  auto r = init(p("ws"));
  // The system's text for a folder that cannot be made where a file is.
  EXPECT_EQ(r.error(), os_error_text(windows_build ? 183 : 17)) << r.out;
  // Set-up stops at songs: albums and artists are already there, while lyrics and the four files
  // are not. What was made before the failure is not removed again.
  EXPECT_EQ(names("ws"), (std::vector<std::string>{"albums", "artists", "songs"}));
  EXPECT_EQ(dir.read("ws/songs"), "mine");
}

// A folder holding a template's name counts as present: set-up still succeeds, leaves it with its
// contents and writes the other files.
TEST_F(WorkspaceCommands, FolderNamedLikeATemplateIsLeftAlone) {
  std::filesystem::create_directories(dir / "ws" / fs_path(album_name) / "inside");
  auto r = init(p("ws"));
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ws" / fs_path(album_name) / "inside"));
  EXPECT_EQ(std::filesystem::file_size(dir / "ws" / fs_path(singer_name)), 62u);
  EXPECT_EQ(std::filesystem::file_size(dir / "ws" / fs_path(song_name)), 84u);
  EXPECT_EQ(std::filesystem::file_size(dir / "ws/README.txt"), 915u);
}

// An existence test that follows links reports a dangling link as absent, and writing through it
// would then create a file outside the workspace. Set-up has to see the link itself.
TEST_F(WorkspaceCommands, DanglingLinkNamedLikeATemplateIsLeftAlone) {
  if (windows_build) GTEST_SKIP() << symbolic_links_skip;
  std::filesystem::create_directories(dir / "ws");
  std::filesystem::create_symlink(dir / "outside/planted.csv", dir / "ws" / fs_path(song_name));
  std::filesystem::create_symlink(dir / "outside/notes.txt", dir / "ws/README.txt");
  auto r = init(p("ws"));
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "outside"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "ws" / fs_path(song_name)));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "ws/README.txt"));
  // The scan does follow links, so a link to nothing is no file for it. One such template is
  // enough to make hasExcel false.
  EXPECT_FALSE(r.value()["hasExcel"].get<bool>());
  EXPECT_FALSE(r.value()["hasReadme"].get<bool>());
}

// The contents differ from the templates in every way that could invite a rewrite: one file is
// empty, one has no mark and bare line feeds, one holds other text.
TEST_F(WorkspaceCommands, UsersFilesStayByteForByte) {
  dir.write(std::string("ws/") + song_name, "");
  dir.write(std::string("ws/") + singer_name, "歌手名\n周\n");
  dir.write("ws/README.txt", "other text");
  ASSERT_TRUE(init(p("ws")).ok());
  EXPECT_EQ(dir.read(fs_path(std::string("ws/") + song_name)), "");
  EXPECT_EQ(dir.read(fs_path(std::string("ws/") + singer_name)), "歌手名\n周\n");
  EXPECT_EQ(dir.read("ws/README.txt"), "other text");
}

TEST_F(WorkspaceCommands, ScanOfAPopulatedWorkspace) {
  ASSERT_TRUE(init(p("ws")).ok());
  dir.write("ws/songs/a/x.MP3", "12");
  dir.write("ws/lyrics/x.lrc", "[00:00]");
  dir.write("ws/artists/s.Jpeg", "");
  dir.write("ws/albums/deep/c.webp", "");
  dir.write("ws/songs/a/cover.png", "");
  dir.write("ws/image.gif", "");
  // A link back up to the workspace is not entered (Linux only: see symbolic_links_skip).
  if (!windows_build) std::filesystem::create_directory_symlink(dir / "ws", dir / "ws/songs/back");
  auto r = scan(p("ws"));
  ASSERT_TRUE(r.ok()) << r.out;
  ojson v = r.value();
  EXPECT_EQ(v["audioCount"], 1);
  EXPECT_EQ(v["lyricCount"], 2);  // x.lrc and README.txt
  EXPECT_EQ(v["artistImageCount"], 1);
  EXPECT_EQ(v["albumImageCount"], 1);
  // Of cover.png and image.gif, just one is expected in this count.
  EXPECT_EQ(v["otherImageCount"], 1);
  // Four files from set-up and the six written above. Following the link back would count them
  // again.
  EXPECT_EQ(v["totalFiles"], 10);
  // The song adds 2 bytes and x.lrc adds 7; the images are empty.
  EXPECT_EQ(v["totalBytes"], 1145 + 2 + 7);
  ASSERT_EQ(v["entries"].size(), 1u);
  // The song lies in songs/a but its lyric directly in lyrics, so the match is by stem and not by
  // matching sub-folders.
  EXPECT_EQ(v["entries"][0]["lyricPath"], p("ws/lyrics/x.lrc"));
  EXPECT_EQ(scan("").error(), "资料包文件夹不存在");
  EXPECT_EQ(scan(p("ws/image.gif")).error(), not_a_folder);
}

}  // namespace
}  // namespace orvale::blackbox
