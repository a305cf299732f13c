// The workspace templates as the page sees them: scan_import_workspace through orvale-invoke on
// real workspace folders.
#include <gtest/gtest.h>

#include "invoke.hpp"

namespace orvale::blackbox {
namespace {

using ojson = nlohmann::ordered_json;

// The UTF-8 byte order mark. Its three bytes count in the byte positions that CSV errors report.
const std::string bom = "\xEF\xBB\xBF";

std::string csv_text(const std::string& header, const std::vector<std::string>& rows) {
  std::string text = bom + header + "\r\n";
  for (const auto& row : rows) text += row + "\r\n";
  return text;
}

// Gives the keys in the order of the reply, which ordered_json keeps.
std::vector<std::string> keys_of(const ojson& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

class TemplateScan : public temp_folder_test {
 protected:
  std::string ws() const { return text_of(dir / "ws"); }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // it gives a null JSON value and the test goes on.
  ojson scan() {
    auto r = invoke("scan_import_workspace", args({{"directory", ws()}}));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    return r.ok() ? r.value() : ojson();
  }
};

TEST_F(TemplateScan, FilledTemplatesDecorateEntriesAndListSingersAndAlbums) {
  auto set_up = invoke("initialize_import_workspace", args({{"directory", ws()}}));
  ASSERT_TRUE(set_up.ok()) << set_up.out;
  EXPECT_EQ(set_up.value()["templateErrors"], ojson::array());

  // The extension is upper case on disk but lower case in the song row. They must still match, and
  // the reply gives the spelling on disk.
  dir.write("ws/songs/闻溪舟/潮汐信/01 雾中邮差.MP3", "audio");
  dir.write("ws/songs/other.flac", "audio");
  // Named by the song row only: the walk looks for the audio file's own stem.
  dir.write("ws/lyrics/闻溪舟/雾中邮差-live.lrc", "[00:01]雾");
  dir.write("ws/artists/闻溪舟.jpg", "jpg");
  dir.write("ws/albums/潮汐信.jpg", "jpg");
  // The row places the lyric under songs/, while the file lies under lyrics/ with the same
  // remaining path. The scan must find it there and report the real path.
  dir.write("ws/音乐资料-歌曲.csv", csv_text("歌曲名,歌手名,专辑名,音轨号,音频文件,歌词文件,风格,语种",
                                             {"雾中邮差,闻溪舟,潮汐信,1,songs/闻溪舟/潮汐信/01 雾中邮差.mp3,"
                                              "songs/闻溪舟/雾中邮差-live.lrc,民谣,国语"}));
  dir.write("ws/音乐资料-歌手.csv",
            csv_text("歌手名,别名,语种,风格,地区,头像文件,简介",
                     {"闻溪舟,溪舟,国语,民谣,华语,artists/闻溪舟.jpg,\"写歌的人，\r\n也唱歌\""}));
  dir.write("ws/音乐资料-专辑.csv", csv_text("专辑名,歌手名,发行年份,唱片公司,风格,语种,封面文件,简介",
                                             {"潮汐信,闻溪舟,2021,潮声唱片,民谣,国语,albums/潮汐信.jpg,"}));

  ojson reply = scan();
  EXPECT_EQ(reply["templateSongCount"], 1);
  EXPECT_EQ(reply["templateErrors"], ojson::array());

  // Sorted by path bytes: "other.flac" before the Chinese folder.
  ASSERT_EQ(reply["entries"].size(), 2u);
  // No song row names this file, so it is listed with a null title.
  EXPECT_EQ(reply["entries"][0]["title"], nullptr);
  const ojson& song = reply["entries"][1];
  EXPECT_EQ(song["path"], ws() + with_separators("/songs/闻溪舟/潮汐信/01 雾中邮差.MP3"));
  EXPECT_EQ(song["title"], "雾中邮差");
  EXPECT_EQ(song["singer"], "闻溪舟");
  EXPECT_EQ(song["album"], "潮汐信");
  EXPECT_EQ(song["lyricPath"], ws() + with_separators("/lyrics/闻溪舟/雾中邮差-live.lrc"));
  // Counts bytes, not characters: seven for the time tag and three for the Chinese character make
  // 10.
  EXPECT_EQ(song["lyricBytes"].size(), std::string("[00:01]雾").size());

  ASSERT_EQ(reply["artists"].size(), 1u);
  const ojson& artist = reply["artists"][0];
  EXPECT_EQ(keys_of(artist),
            (std::vector<std::string>{"name", "alias", "language", "genre", "region", "avatarPath", "intro"}));
  EXPECT_EQ(artist["avatarPath"], ws() + with_separators("/artists/闻溪舟.jpg"));
  // The quoted field spans two lines of the file, yet stays one record with its CRLF intact.
  EXPECT_EQ(artist["intro"], "写歌的人，\r\n也唱歌");

  ASSERT_EQ(reply["albums"].size(), 1u);
  const ojson& album = reply["albums"][0];
  EXPECT_EQ(keys_of(album), (std::vector<std::string>{"title", "singer", "publishYear", "company", "genre", "language",
                                                      "coverPath", "description"}));
  EXPECT_EQ(album["publishYear"], 2021);
  EXPECT_EQ(album["coverPath"], ws() + with_separators("/albums/潮汐信.jpg"));
  // An empty last field becomes empty text, not null.
  EXPECT_EQ(album["description"], "");
}

TEST_F(TemplateScan, ProblemsNeverFailTheScanAndComeInTemplateOrder) {
  dir.write("ws/songs/a.mp3", "audio");
  dir.write("ws/音乐资料-专辑.csv",
            csv_text("专辑名,歌手名,发行年份,封面文件", {"专辑,歌手,二〇二〇,albums/none.jpg"}));
  // The name is a lone ideographic space (U+3000), which counts as no name. The row is dropped
  // whole, so its missing picture is not reported either.
  dir.write("ws/音乐资料-歌手.csv", csv_text("歌手名,头像文件", {"\xE3\x80\x80,artists/none.png"}));
  dir.write("ws/音乐资料-歌曲.csv",
            csv_text("歌曲名,歌手名,音频文件", {"甲,乙,songs/none.mp3", "x,y", "丙,丁,SONGS/A.MP3"}));
  ojson reply = scan();
  // The two well-formed rows count, even the one whose audio is missing; "x,y" does not.
  EXPECT_EQ(reply["templateSongCount"], 2);
  EXPECT_EQ(reply["templateErrors"],
            ojson::array({"歌曲模板第 3 行格式错误：CSV error: record 2 (line: 3, byte: " +
                              std::to_string(bom.size() + std::string("歌曲名,歌手名,音频文件").size() + 2 +
                                             std::string("甲,乙,songs/none.mp3").size() + 2) +
                              "): found record with 2 fields, but the previous record has 3 "
                              "fields",
                          "模板音频不存在：songs/none.mp3", "歌手模板第 2 行缺少歌手名",
                          "专辑模板第 2 行发行年份无效：二〇二〇", "专辑封面不存在：albums/none.jpg"}));
  EXPECT_EQ(reply["entries"][0]["title"], "丙");
  EXPECT_EQ(reply["artists"], ojson::array());
  ASSERT_EQ(reply["albums"].size(), 1u);
  // A bad year or a missing cover empties that field alone; the album stays in the list.
  EXPECT_EQ(reply["albums"][0]["publishYear"], nullptr);
  EXPECT_EQ(reply["albums"][0]["coverPath"], nullptr);
}

// The missing column is reported once for each row, not once for the file. The 5 in the expected
// position is the row "a,b" with its line end. The audio file is still listed, without a title.
TEST_F(TemplateScan, MissingRequiredColumnRefusesEveryRecord) {
  dir.write("ws/songs/a.mp3", "audio");
  dir.write("ws/音乐资料-歌曲.csv", csv_text("歌曲名,歌手名", {"a,b", "c,d"}));
  ojson reply = scan();
  EXPECT_EQ(reply["templateSongCount"], 0);
  ASSERT_EQ(reply["templateErrors"].size(), 2u);
  EXPECT_EQ(reply["templateErrors"][1], "歌曲模板第 3 行格式错误：CSV deserialize error: record 2 (line: 3, byte: " +
                                            std::to_string(bom.size() + std::string("歌曲名,歌手名").size() + 2 + 5) +
                                            "): missing field `音频文件`");
  EXPECT_EQ(reply["entries"][0]["title"], nullptr);
}

}  // namespace
}  // namespace orvale::blackbox
