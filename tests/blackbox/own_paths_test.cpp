// The commands on the platform's own paths, in both builds: Chinese names, the path texts the
// page gets back joined with the platform's separator, and on Windows paths with a drive letter,
// backslashes and forward slashes side by side. Real files in a temporary folder (in the wine
// prefix for the Windows build).
#include <gtest/gtest.h>

#include "invoke.hpp"
#include "platform.hpp"

namespace orvale::blackbox {
namespace {

using ojson = nlohmann::ordered_json;
using orvale::testing::windows_build;

// The separator the commands put between a folder and a name.
const std::string sep = windows_build ? "\\" : "/";

// `parts` joined as the commands join them.
std::string joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += sep;
    out += part;
  }
  return out;
}

std::string bytes_json(std::string_view content) {
  std::string out;
  json::append_byte_array(out, std::vector<std::uint8_t>(content.begin(), content.end()));
  return out;
}

class OwnPaths : public temp_folder_test {};

TEST_F(OwnPaths, TheTemporaryFolderIsAnAbsolutePathOfThePlatform) {
  if (windows_build) {
    // A drive letter, a colon and backslashes: what the Windows commands get from the page.
    ASSERT_GE(dir.text().size(), 3u);
    EXPECT_EQ(dir.text().substr(1, 2), ":\\") << dir.text();
  } else {
    EXPECT_EQ(dir.text().front(), '/') << dir.text();
  }
}

TEST_F(OwnPaths, ReadsTakeTheFinalNameOfTheTextSent) {
  dir.write("歌曲/雾中邮差.mp3", "ID3 雾");
  const std::string file = joined({dir.text(), "歌曲", "雾中邮差.mp3"});
  struct {
    std::string path;
    bool windows_only;
  } cases[] = {
      {file, false},
      {dir.text() + "/歌曲/雾中邮差.mp3", false},       // forward slashes
      {dir.text() + "\\歌曲/./雾中邮差.mp3", true},     // both separators and a "." component
      {dir.text() + "\\\\歌曲\\\\雾中邮差.mp3", true},  // doubled separators
  };
  for (const auto& c : cases) {
    if (c.windows_only && !windows_build) continue;
    auto whole = invoke("read_local_file_bytes", args({{"path", c.path}}));
    ASSERT_TRUE(whole.ok()) << c.path << ": " << whole.out << whole.err;
    EXPECT_EQ(whole.file_name(), "雾中邮差.mp3") << c.path;
    EXPECT_EQ(whole.bytes(), std::vector<std::uint8_t>({'I', 'D', '3', ' ', 0xE9, 0x9B, 0xBE})) << c.path;
    auto head = invoke("read_local_file_head_bytes", args({{"path", c.path}, {"maxBytes", 3}}));
    ASSERT_TRUE(head.ok()) << c.path << ": " << head.out;
    EXPECT_EQ(head.bytes(), std::vector<std::uint8_t>({'I', 'D', '3'})) << c.path;
  }
  for (const std::string& missing : {joined({dir.text(), "歌曲"}), joined({dir.text(), "歌曲", "没有.mp3"}),
                                     joined({dir.text(), "没有", "a.mp3"})}) {
    EXPECT_EQ(invoke("read_local_file_bytes", args({{"path", missing}})).error(), "文件不存在，请重新选择") << missing;
  }
}

TEST_F(OwnPaths, SavesTakeTheFirstFreeNameInAFolderTheyCreate) {
  const std::string folder = joined({dir.text(), "下载", "新歌"});
  std::vector<std::string> saved;
  for (std::string_view content : {"一", "二", "三"}) {
    auto r = invoke("save_downloaded_file_to_directory", R"({"directory":)" + json::quote(folder) +
                                                             R"(,"fileName":"雾中邮差.mp3","bytes":)" +
                                                             bytes_json(content) + "}");
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    saved.push_back(r.value().get<std::string>());
  }
  EXPECT_EQ(saved, (std::vector<std::string>{joined({folder, "雾中邮差.mp3"}), joined({folder, "雾中邮差 (1).mp3"}),
                                             joined({folder, "雾中邮差 (2).mp3"})}));
  EXPECT_EQ(dir.read(dir / "下载/新歌/雾中邮差.mp3"), "一");
  EXPECT_EQ(dir.read(dir / "下载/新歌/雾中邮差 (1).mp3"), "二");
  EXPECT_EQ(dir.read(dir / "下载/新歌/雾中邮差 (2).mp3"), "三");

  // A folder text that ends with a separator gets none added; the name is cleaned first.
  auto trailing = invoke("save_downloaded_file_to_directory", R"({"directory":)" + json::quote(folder + sep) +
                                                                  R"(,"fileName":" 歌:曲?.flac ","bytes":[1,2]})");
  ASSERT_TRUE(trailing.ok()) << trailing.out;
  EXPECT_EQ(trailing.value(), folder + sep + "歌_曲_.flac");
  if (windows_build) {
    // Forward slashes in the folder text stay as sent; the name is joined with a backslash.
    const std::string forward = dir.text() + "/下载/新歌";
    auto r = invoke("save_downloaded_file_to_directory",
                    R"({"directory":)" + json::quote(forward) + R"(,"fileName":"雾中邮差.mp3","bytes":[]})");
    ASSERT_TRUE(r.ok()) << r.out;
    EXPECT_EQ(r.value(), forward + "\\雾中邮差 (3).mp3");
  }
}

TEST_F(OwnPaths, ScansFindSidecarLyricsBesideChineseNames) {
  dir.write("音乐/闻溪舟/雾中邮差.mp3", "audio");
  dir.write("音乐/闻溪舟/雾中邮差.lrc", "[00:01]雾");
  dir.write("音乐/潮汐.FLAC", "audio");
  dir.write("音乐/潮汐.txt", "潮");
  dir.write("音乐/说明.txt", "not audio");
  const std::string folder = joined({dir.text(), "音乐"});
  auto r = invoke("scan_audio_directory", args({{"directory", folder}}));
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  const ojson reply = r.value();
  const ojson& entries = reply["entries"];
  EXPECT_EQ(reply["directory"], folder);
  ASSERT_EQ(entries.size(), 2u) << entries.dump();
  // Sorted by path bytes: the byte after the folder name orders the two.
  std::vector<std::pair<std::string, std::string>> want = {
      {joined({folder, "潮汐.FLAC"}), joined({folder, "潮汐.txt"})},
      {joined({folder, "闻溪舟", "雾中邮差.mp3"}), joined({folder, "闻溪舟", "雾中邮差.lrc"})},
  };
  std::sort(want.begin(), want.end());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(entries[i]["path"], want[i].first);
    EXPECT_EQ(entries[i]["lyricPath"], want[i].second);
  }
  for (const auto& e : entries) {
    if (e["fileName"] == "雾中邮差.mp3") {
      EXPECT_EQ(e["fileFormat"], "mp3");
      EXPECT_EQ(e["lyricBytes"].size(), std::string("[00:01]雾").size());
    } else {
      EXPECT_EQ(e["fileName"], "潮汐.FLAC");
      EXPECT_EQ(e["fileFormat"], "FLAC");
    }
  }
}

TEST_F(OwnPaths, TheWorkspaceIsSetUpAndItsTemplatesMatchEntriesWhateverTheSeparator) {
  const std::string ws = joined({dir.text(), "资料包", "第一批"});
  auto set_up = invoke("initialize_import_workspace", args({{"directory", ws}}));
  ASSERT_TRUE(set_up.ok()) << set_up.out << set_up.err;
  EXPECT_EQ(set_up.value()["missingDirs"], ojson::array());
  for (const char* name : {"artists", "albums", "songs", "lyrics"})
    EXPECT_TRUE(std::filesystem::is_directory(dir / "资料包/第一批" / name)) << name;
  for (const char* name : {"音乐资料-歌手.csv", "音乐资料-专辑.csv", "音乐资料-歌曲.csv", "README.txt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "资料包/第一批" / fs_path(name))) << name;

  dir.write("资料包/第一批/songs/闻溪舟/Disc 1/A.MP3", "audio");
  dir.write("资料包/第一批/lyrics/闻溪舟/Disc 1/A.lrc", "[00:01]a");
  dir.write("资料包/第一批/artists/闻溪舟.jpg", "jpg");
  // The song row names its file in another letter case, one with backslashes and one with
  // forward slashes.
  dir.write("资料包/第一批/音乐资料-歌曲.csv",
            "\xEF\xBB\xBF歌曲名,歌手名,专辑名,音轨号,音频文件,歌词文件,风格,语种\r\n"
            "示例歌曲,闻溪舟,,1,songs\\闻溪舟/disc 1\\a.mp3,,,\r\n");
  dir.write("资料包/第一批/音乐资料-歌手.csv",
            "\xEF\xBB\xBF歌手名,别名,语种,风格,地区,头像文件,简介\r\n闻溪舟,,,,,artists/闻溪舟.jpg,\r\n");
  auto r = invoke("scan_import_workspace", args({{"directory", ws}}));
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  const ojson reply = r.value();
  EXPECT_EQ(reply["templateErrors"], ojson::array());
  ASSERT_EQ(reply["entries"].size(), 1u) << reply.dump();
  const ojson& song = reply["entries"][0];
  EXPECT_EQ(song["path"], joined({ws, "songs", "闻溪舟", "Disc 1", "A.MP3"}));
  EXPECT_EQ(song["lyricPath"], joined({ws, "lyrics", "闻溪舟", "Disc 1", "A.lrc"}));
  EXPECT_EQ(song["title"], "示例歌曲");
  EXPECT_EQ(song["singer"], "闻溪舟");
  EXPECT_EQ(song["album"], nullptr);
  ASSERT_EQ(reply["artists"].size(), 1u);
  EXPECT_EQ(reply["artists"][0]["avatarPath"], ws + sep + "artists" + sep + "闻溪舟.jpg");
}

}  // namespace
}  // namespace orvale::blackbox
