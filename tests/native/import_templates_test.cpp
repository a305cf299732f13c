/*
 * Writes song, singer and album CSV templates into a temporary workspace, runs the import reader
 * over them and checks the resulting data and the exact message texts. Song rows fill in the audio
 * entries handed to the reader, which are found through a lower-cased path key, while singer and
 * album rows build lists of their own. The fixture owns the folder, and its tests put their files
 * there before they read, because the reader takes the templates from disk unless a test hands it
 * an opener. The year rule and the path key are also tested directly, without a workspace.
 */
#include "commands/import_templates.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orvale;
using namespace orvale::commands;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fsys = std::filesystem;

// The UTF-8 byte-order mark. Its three bytes count in the byte positions that the error texts
// give.
const std::string bom = "\xEF\xBB\xBF";
// The rows below follow this order: the audio file is the fifth field and the lyric file the
// sixth.
const std::string song_header = "歌曲名,歌手名,专辑名,音轨号,音频文件,歌词文件,风格,语种";
// Seven columns, with the avatar file sixth; a row needs six commas to match.
const std::string singer_header = "歌手名,别名,语种,风格,地区,头像文件,简介";
// Eight columns, with the year third and the cover file seventh.
const std::string album_header = "专辑名,歌手名,发行年份,唱片公司,风格,语种,封面文件,简介";

// A template file's bytes as a spreadsheet program saves them: byte-order mark, CR LF.
std::string csv_text(const std::string& header, const std::vector<std::string>& rows) {
  // Rows go in unquoted, so a comma in a row splits fields. Each record, the last included, ends
  // in CR LF, so it takes its own length plus two bytes, which the position sums below rely on.
  std::string text = bom + header + "\r\n";
  for (const auto& row : rows) text += row + "\r\n";
  return text;
}

// A workspace folder of its own, removed afterwards.
class TemplateWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fsys::temp_directory_path() / "orvale-templates-XXXXXX").string();
    // mkdtemp writes the final name over the X's in this buffer, so the buffer must be writable
    // and root_ can be set only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The workspace lies one level below the root that TearDown removes, so a test can place files
    // outside the workspace and still have them cleaned up.
    ws_ = root_ + "/工作区";
    fsys::create_directories(ws_);
  }
  void TearDown() override {
    // With an error code passed in, a failed removal is ignored instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fsys::remove_all(root_, ignored);
  }

  // Writes `bytes` at `relative` under the workspace, creating its folders.
  std::string put(const std::string& relative, const std::string& bytes = "x") {
    fsys::path path = fsys::path(ws_) / relative;
    fsys::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Describes an audio file without creating it. Song rows are matched against the path text of
  // these entries, so most song tests need no audio on disk. The format is mp3 whatever the
  // extension.
  local_audio_entry entry(const std::string& relative) const {
    local_audio_entry e;
    e.path = ws_ + "/" + relative;
    e.file_name = fsys::path(e.path).filename().string();
    e.file_format = "mp3";
    return e;
  }

  // With the default empty opener the templates come from the workspace folder. Entries are passed
  // by value, so a test's own list stays as it was and the changed copies are in the result.
  workspace_templates read(std::vector<local_audio_entry> entries = {}, const template_opener& open = {}) {
    return read_workspace_templates(ws_, std::move(entries), open);
  }

  std::string root_;
  std::string ws_;
};

// Makes a value that compares with the optional fields, where std::nullopt means not set. The
// pointer must not be null.
std::optional<std::string> text(const char* s) { return std::string(s); }

// An absent template is not an error: the entry comes back with its title and lyric still unset.
TEST_F(TemplateWorkspace, NoTemplatesGiveNothing) {
  auto e = entry("songs/a.mp3");
  auto got = read({e});
  EXPECT_EQ(got.song_row_count, 0u);
  EXPECT_THAT(got.template_errors(), IsEmpty());
  EXPECT_THAT(got.artists, IsEmpty());
  EXPECT_THAT(got.albums, IsEmpty());
  ASSERT_EQ(got.entries.size(), 1u);
  EXPECT_EQ(got.entries[0].title, std::nullopt);
  EXPECT_EQ(got.entries[0].lyric_path, std::nullopt);
}

TEST_F(TemplateWorkspace, FreshTemplatesAndAFolderNamedLikeOneGiveNothing) {
  put("音乐资料-歌曲.csv", csv_text(song_header, {}));
  put("音乐资料-歌手.csv", csv_text(singer_header, {}));
  // A folder under a template's name is treated as no template, so no read error is expected for
  // it.
  fsys::create_directories(ws_ + "/音乐资料-专辑.csv");
  auto got = read({entry("songs/a.mp3")});
  EXPECT_EQ(got.song_row_count, 0u);
  EXPECT_THAT(got.template_errors(), IsEmpty());
  EXPECT_THAT(got.artists, IsEmpty());
  EXPECT_THAT(got.albums, IsEmpty());
}

TEST_F(TemplateWorkspace, TemplatesBehindLinksAreReadBrokenLinksAreAbsent) {
  put("elsewhere/singers.csv", csv_text(singer_header, {"甲,,,,,,"}));
  fsys::create_symlink(ws_ + "/elsewhere/singers.csv", ws_ + "/音乐资料-歌手.csv");
  // The link exists but its target does not. That counts as an absent template, unlike one that is
  // there and fails to open, which is reported.
  fsys::create_symlink(ws_ + "/elsewhere/gone.csv", ws_ + "/音乐资料-专辑.csv");
  auto got = read();
  EXPECT_THAT(got.template_errors(), IsEmpty());
  ASSERT_EQ(got.artists.size(), 1u);
  EXPECT_EQ(got.artists[0].name, "甲");
  EXPECT_THAT(got.albums, IsEmpty());
}

TEST_F(TemplateWorkspace, SongRowsFindTheirEntriesBlindToCaseAndSeparators) {
  // Both sides are turned into the same key before they are compared: the row songs\ΟΔΟΣ\ÄÖ.flac
  // and the entry songs/οδος/äö.flac both end in songs/οδος/äö.flac. A row may also give the full
  // path, as the fifth one does.
  put("音乐资料-歌曲.csv", csv_text(song_header, {
                                                     "示例歌曲,示例歌手,,1,songs/Disc 1/A.MP3,,,",
                                                     "Σ歌,歌手,专辑,2,songs\\ΟΔΟΣ\\ÄÖ.flac,,,",
                                                     "first,s1,album1,3,songs/twice.mp3,,,",
                                                     "second,s2,,4,songs/twice.mp3,,,",
                                                     "absolute,s,,5," + ws_ + "/songs/abs.mp3,,,",
                                                     "missing,s,,6,songs/none.mp3,,,",
                                                     "no file,s,,7,,,,",
                                                     "dotted,s,,8,songs/./a.mp3,,,",
                                                 }));
  std::vector<local_audio_entry> entries = {entry("songs/abs.mp3"), entry("songs/disc 1/a.mp3"),
                                            entry("songs/twice.mp3"), entry("songs/οδος/äö.flac"),
                                            entry("songs/untouched.mp3")};
  auto got = read(entries);

  // Counts the records that parse, not those that find an entry: five rows match, three are
  // reported below, and the count is eight.
  EXPECT_EQ(got.song_row_count, 8u);
  // The message repeats the field as the row wrote it, so a row with an empty audio field ends in
  // nothing after the colon.
  EXPECT_THAT(got.song_errors,
              ElementsAre("模板音频不存在：songs/none.mp3", "模板音频不存在：", "模板音频不存在：songs/./a.mp3"));
  ASSERT_EQ(got.entries.size(), 5u);
  // Results stay in the order of the entries passed in, not of the rows: the fifth row fills entry
  // 0.
  EXPECT_EQ(got.entries[0].title, text("absolute"));
  EXPECT_EQ(got.entries[1].title, text("示例歌曲"));
  EXPECT_EQ(got.entries[1].singer, text("示例歌手"));
  // An empty field becomes std::nullopt, not an empty string.
  EXPECT_EQ(got.entries[1].album, std::nullopt);
  // The second row naming the same file decides; its empty album clears the first one's.
  EXPECT_EQ(got.entries[2].title, text("second"));
  EXPECT_EQ(got.entries[2].singer, text("s2"));
  EXPECT_EQ(got.entries[2].album, std::nullopt);
  EXPECT_EQ(got.entries[3].title, text("Σ歌"));
  EXPECT_EQ(got.entries[3].album, text("专辑"));
  EXPECT_EQ(got.entries[4].title, std::nullopt);
  // rfind limited to position 0 is a prefix test: the paths must still begin with the workspace
  // text as given, whatever key was used for matching.
  for (const auto& e : got.entries) EXPECT_EQ(e.path.rfind(ws_, 0), 0u);
}

TEST_F(TemplateWorkspace, FirstMatchingEntryInListOrderWins) {
  put("音乐资料-歌曲.csv", csv_text(song_header, {"t,s,,1,songs/A.mp3,,,"}));
  // Both entries have the same key, ending in songs/a.mp3. One row fills one entry, so the later
  // twin stays untouched.
  auto got = read({entry("songs/A.mp3"), entry("songs/a.mp3")});
  EXPECT_EQ(got.entries[0].title, text("t"));
  EXPECT_EQ(got.entries[1].title, std::nullopt);
}

TEST_F(TemplateWorkspace, LyricFilesNamedBySongRows) {
  // No file is placed at songs/x/a.lrc. A row naming it is served from here, because a leading
  // songs/ is swapped for lyrics/ when the named file is missing.
  put("lyrics/x/a.lrc", "second candidate");
  put("songs/beside.lrc", "direct");
  // One byte more than 2 MiB, as 2 * 1024 * 1024 is 2,097,152.
  const std::string big(2'097'153, 'L');
  put("lyrics/big.lrc", big);
  put("音乐资料-歌曲.csv", csv_text(song_header, {
                                                     "a,s,,1,songs/x/a.mp3,songs/x/a.lrc,,",
                                                     "b,s,,2,songs/b.mp3,Songs/x/a.lrc,,",
                                                     "c,s,,3,songs/c.mp3,Songs/x/a.lrc,,",
                                                     "d,s,,4,songs/d.mp3,songs\\beside.lrc,,",
                                                     "e,s,,5,songs/e.mp3,lyrics/big.lrc,,",
                                                     "f,s,,6,songs/f.mp3,songs\\x\\a.lrc,,",
                                                 }));
  // This order differs from the rows: below, e[4] belongs to row a, e[0] to row b and e[5] to row
  // f.
  std::vector<local_audio_entry> entries = {entry("songs/b.mp3"), entry("songs/c.mp3"),   entry("songs/d.mp3"),
                                            entry("songs/e.mp3"), entry("songs/x/a.mp3"), entry("songs/f.mp3")};
  entries[1].lyric_path = ws_ + "/songs/c.lrc";  // found by the walk
  entries[1].lyric_bytes = std::vector<std::uint8_t>{'c'};
  entries[3].lyric_path = ws_ + "/songs/e.lrc";
  entries[3].lyric_bytes = std::vector<std::uint8_t>{'e'};
  auto got = read(entries);

  // Only the row whose entry has no lyric at all reports the capitalised folder.
  EXPECT_THAT(got.song_errors, ElementsAre("模板歌词不存在：Songs/x/a.lrc"));
  const auto& e = got.entries;
  EXPECT_EQ(e[4].lyric_path, text((ws_ + "/lyrics/x/a.lrc").c_str()));
  EXPECT_EQ(e[4].lyric_bytes, (std::vector<std::uint8_t>{'s', 'e', 'c', 'o', 'n', 'd', ' ', 'c', 'a', 'n', 'd', 'i',
                                                         'd', 'a', 't', 'e'}));
  // The songs/ prefix is compared with its case, so Songs/x/a.lrc gets no second candidate under
  // lyrics/.
  EXPECT_EQ(e[0].lyric_path, std::nullopt);
  EXPECT_EQ(e[0].title, text("b"));  // the row's other fields still apply
  // This row names the same missing lyric as row b, but the entry already has one from the walk.
  // That one is kept and nothing is reported.
  EXPECT_EQ(e[1].lyric_path, text((ws_ + "/songs/c.lrc").c_str()));
  EXPECT_EQ(e[2].lyric_path, text((ws_ + "/songs/beside.lrc").c_str()));
  // A lyric over 2 MiB replaces the walk's lyric, with its path and without bytes.
  EXPECT_EQ(e[3].lyric_path, text((ws_ + "/lyrics/big.lrc").c_str()));
  EXPECT_EQ(e[3].lyric_bytes, std::nullopt);
  // Backslashes in the field count as "/" before the songs/ test.
  EXPECT_EQ(e[5].lyric_path, text((ws_ + "/lyrics/x/a.lrc").c_str()));
}

TEST_F(TemplateWorkspace, FormatErrorsCarryTheLineAndTheReaderMessage) {
  // No 音频文件 column: every record refused, none counted, nothing changed.
  put("音乐资料-歌曲.csv", csv_text("歌曲名,歌手名,专辑名", {"a,b,c", "d,e,f"}));
  // An extra field, then an empty line: the texts' lines come from record numbers.
  put("音乐资料-歌手.csv", bom + singer_header + "\r\n" +
                               "甲,,,,,,\r\n"
                               "乙,,,,,,,多\r\n"
                               "\r\n"
                               "丙,,,,,,\r\n"
                               "   \r\n");
  auto got = read({entry("songs/a.mp3")});

  EXPECT_EQ(got.song_row_count, 0u);
  EXPECT_EQ(got.entries[0].title, std::nullopt);
  // Each byte position is the start of its record. The mark takes 3 bytes, the header 29 and its
  // line end 2, which gives 34; "a,b,c" with its line end takes 7 more, which gives 41.
  EXPECT_THAT(got.song_errors, ElementsAre("歌曲模板第 2 行格式错误：CSV deserialize error: record 1 (line: 2, "
                                           "byte: 34): missing field `音频文件`",
                                           "歌曲模板第 3 行格式错误：CSV deserialize error: record 2 (line: 3, "
                                           "byte: 41): missing field `音频文件`"));
  const std::size_t first = bom.size() + singer_header.size() + 2;  // 62
  // 甲 is three bytes, followed by six commas and the line end: 3 + 6 + 2 = 11, so this record
  // starts at 73.
  const std::size_t second = first + 11;                            // after 甲
  const std::size_t fourth = second + 15 + 2 + 11;                  // after 乙, "", 丙
  EXPECT_THAT(got.singer_errors,
              ElementsAre("歌手模板第 3 行格式错误：CSV error: record 2 (line: 3, byte: " + std::to_string(second) +
                              "): found record with 8 fields, but the previous record has 7 "
                              "fields",
                          "歌手模板第 5 行格式错误：CSV error: record 4 (line: 6, byte: " + std::to_string(fourth) +
                              "): found record with 1 fields, but the previous record has 7 "
                              "fields"));
  // Reading goes on after a refused record. The eight fields of 乙 do not become the expected
  // length either, since 丙 with seven is accepted.
  ASSERT_EQ(got.artists.size(), 2u);
  EXPECT_EQ(got.artists[0].name, "甲");
  EXPECT_EQ(got.artists[1].name, "丙");
}

TEST_F(TemplateWorkspace, DuplicateColumnRefusesEveryRecord) {
  put("音乐资料-歌手.csv", csv_text("歌手名,别名,歌手名", {"a,b,c", "d,e,f"}));
  // The clash lies in the header, yet it is reported once for each record, so two rows give two
  // messages.
  auto got = read();
  EXPECT_THAT(got.artists, IsEmpty());
  ASSERT_EQ(got.singer_errors.size(), 2u);
  EXPECT_THAT(got.singer_errors[0],
              ::testing::StartsWith("歌手模板第 2 行格式错误：CSV deserialize error: record 1 (line: 2, byte: "));
  EXPECT_THAT(got.singer_errors[1], ::testing::EndsWith("): duplicate field `歌手名`"));
}

TEST_F(TemplateWorkspace, LegacyCodePageTemplate) {
  // The set-up header in GBK, one record of ASCII and one of GBK text.
  const std::string gbk_header =
      "\xB8\xE8\xC7\xFA\xC3\xFB,\xB8\xE8\xCA\xD6\xC3\xFB,\xD7\xA8\xBC\xAD\xC3\xFB,"
      "\xD2\xF4\xB9\xEC\xBA\xC5,\xD2\xF4\xC6\xB5\xCE\xC4\xBC\xFE,x,y,z";
  // Eight fields, as many as the header has, so the length check passes. The unused trailing
  // fields do no harm.
  const std::string ascii_row = "Song,Singer,,songs/a.mp3,,,,";
  const std::string gbk_row = "\xB8\xE8,s,,songs/a.mp3,,,,";
  // Written without csv_text, so no byte-order mark comes first and the positions below count from
  // the header's first byte. A header that is not valid UTF-8 cannot be matched by name, which is
  // why the fields are taken by position.
  put("音乐资料-歌曲.csv", gbk_header + "\r\n" + ascii_row + "\r\n" + gbk_row + "\r\n" + "short,row\r\n");
  auto got = read({entry("songs/a.mp3")});
  // Filled by position: the fourth field is taken as the audio file.
  EXPECT_EQ(got.song_row_count, 1u);
  EXPECT_EQ(got.entries[0].title, text("Song"));
  // Start of the second record: header and first record, each with two bytes of line end.
  const std::size_t second = gbk_header.size() + 2 + ascii_row.size() + 2;
  const std::size_t third = second + gbk_row.size() + 2;
  // The header's own bad bytes give no message. Bad text is reported for the record that holds it,
  // and the row with two fields fails on its length before its text matters.
  EXPECT_THAT(got.song_errors,
              ElementsAre("歌曲模板第 3 行格式错误：CSV parse error: record 2 (line 3, field: 0, "
                          "byte: " +
                              std::to_string(second) + "): invalid utf-8: invalid UTF-8 in field 0 near byte index 0",
                          "歌曲模板第 4 行格式错误：CSV error: record 3 (line: 4, byte: " + std::to_string(third) +
                              "): found record with 2 fields, but the previous record has 8 "
                              "fields"));
}

TEST_F(TemplateWorkspace, PositionalFillMissingRequiredColumn) {
  put("音乐资料-专辑.csv", "\xD7\xA8\xBC,b\r\nt,s\r\n");
  auto got = read();
  EXPECT_EQ(got.albums.size(), 1u);  // 专辑名 and 歌手名 are the first two columns
  // By position the audio file is the fourth field, so three fields end before it and the record
  // is refused. It starts at byte 8: two bytes of the first name, four for ",b,c" and two for the
  // line end.
  put("音乐资料-歌曲.csv", "\xB8\xE8,b,c\r\nt,s,a\r\n");
  got = read();
  EXPECT_THAT(got.song_errors, ElementsAre("歌曲模板第 2 行格式错误：CSV deserialize error: record 1 (line: 2, byte: "
                                           "8): invalid length 3, expected struct ImportSongRow with 5 elements"));
}

TEST_F(TemplateWorkspace, SingerRows) {
  put("artists/a.png");
  put("../elsewhere/b.png");
  const std::string outside = root_ + "/outside.jpg";
  std::ofstream(outside) << "x";
  put("音乐资料-歌手.csv", csv_text(singer_header, {
                                                       "\xE3\x80\x80,,,,,artists/missing.png,",
                                                       "歌手一,别名,国语,流行,华语,artists/a.png,简介",
                                                       "歌手二,,,,," + outside + ",",
                                                       "歌手三,,,,,../elsewhere/b.png,",
                                                       "歌手四,,,,,artists\\a.png,",
                                                       "歌手五,,,,,artists/none.png,",
                                                       "歌手六,,,,,   ,",
                                                   }));
  auto got = read();
  // The first row's name is an ideographic space, which counts as blank. Such a row is dropped
  // with this one message, so its missing avatar is not reported.
  EXPECT_THAT(got.singer_errors, ElementsAre("歌手模板第 2 行缺少歌手名", "歌手头像不存在：artists/none.png"));
  ASSERT_EQ(got.artists.size(), 6u);
  // Comparing the dumped texts checks the order of the keys as well as their values.
  EXPECT_EQ(to_json(got.artists[0]).dump(), nlohmann::ordered_json({{"name", "歌手一"},
                                                                    {"alias", "别名"},
                                                                    {"language", "国语"},
                                                                    {"genre", "流行"},
                                                                    {"region", "华语"},
                                                                    {"avatarPath", ws_ + "/artists/a.png"},
                                                                    {"intro", "简介"}})
                                                .dump());
  // A full path is taken as it stands, even outside the workspace.
  EXPECT_EQ(got.artists[1].avatar_path, outside);
  // A relative path is joined to the workspace text and not normalised, so the ".." stays in the
  // result.
  EXPECT_EQ(got.artists[2].avatar_path, ws_ + "/../elsewhere/b.png");
  EXPECT_EQ(got.artists[3].avatar_path, ws_ + "/artists/a.png");
  // A missing avatar gives a message but does not cost the artist: the row is kept without a
  // picture.
  EXPECT_EQ(got.artists[4].avatar_path, std::nullopt);
  EXPECT_EQ(to_json(got.artists[4])["avatarPath"], nullptr);
  // A field of spaces counts as empty, so it leaves the avatar unset and, unlike a wrong path, is
  // not reported.
  EXPECT_EQ(got.artists[5].avatar_path, std::nullopt);
}

TEST_F(TemplateWorkspace, AlbumRows) {
  put("albums/c.jpg");
  put("音乐资料-专辑.csv", csv_text(album_header, {
                                                      "潮汐信,闻溪舟, 2020 ,公司,流行,国语,albums/c.jpg,描述",
                                                      "坏年份,歌手,2020年,,,,albums/none.jpg,",
                                                      ",歌手,abc,,,,albums/none.jpg,",
                                                      "无歌手,\xC2\xA0,,,,,,",
                                                      "空年份,歌手,,,,,,",
                                                      "负年份,歌手,-2147483648,,,,,",
                                                  }));
  auto got = read();
  // A bad year and a missing cover are reported separately and the album is kept without them. A
  // row lacking title or singer is dropped with a single message, so the year abc and the cover of
  // the third row go unmentioned. In the fourth row the singer is a no-break space, which counts
  // as blank.
  EXPECT_THAT(got.album_errors, ElementsAre("专辑模板第 3 行发行年份无效：2020年", "专辑封面不存在：albums/none.jpg",
                                            "专辑模板第 4 行缺少专辑名或歌手名", "专辑模板第 5 行缺少专辑名或歌手名"));
  // Rows one, two, five and six remain, so albums[2] is the row with the empty year, which is no
  // error. Spaces around a year are trimmed: " 2020 " gives 2020.
  ASSERT_EQ(got.albums.size(), 4u);
  EXPECT_EQ(to_json(got.albums[0]).dump(), nlohmann::ordered_json({{"title", "潮汐信"},
                                                                   {"singer", "闻溪舟"},
                                                                   {"publishYear", 2020},
                                                                   {"company", "公司"},
                                                                   {"genre", "流行"},
                                                                   {"language", "国语"},
                                                                   {"coverPath", ws_ + "/albums/c.jpg"},
                                                                   {"description", "描述"}})
                                               .dump());
  EXPECT_EQ(to_json(got.albums[1])["publishYear"], nullptr);
  EXPECT_EQ(to_json(got.albums[1])["coverPath"], nullptr);
  EXPECT_EQ(got.albums[2].publish_year, std::nullopt);
  EXPECT_EQ(to_json(got.albums[3])["publishYear"].dump(), "-2147483648");
}

// A year is one optional sign followed by ASCII digits up to the end of the text, with a value
// that fits 32 signed bits. Leading zeros are allowed; a sign alone is not. The negative limit
// reaches one further than the positive, so -2147483648 passes while 2147483648 does not.
TEST(PublishYear, Rule) {
  struct year_case {
    const char* text;
    std::optional<std::int32_t> year;
  };
  const year_case cases[] = {
      {"2020", 2020},
      {"+0", 0},
      {"-0", 0},
      {"0002020", 2020},
      {"-2147483648", -2147483648},
      {"2147483647", 2147483647},
      {"+2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"2020年", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x90", std::nullopt},  // full-width 2020
      {"20 20", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_publish_year(c.text), c.year) << c.text;
  }
}

TEST_F(TemplateWorkspace, ProblemsListedSongThenSingerThenAlbum) {
  // The files are written in the reverse of the expected order, so the order of the messages
  // cannot come from the order of creation.
  put("音乐资料-专辑.csv", csv_text(album_header, {",,,,,,,"}));
  put("音乐资料-歌手.csv", csv_text(singer_header, {",,,,,,"}));
  put("音乐资料-歌曲.csv", csv_text(song_header, {"t,s,,,songs/none.mp3,,,"}));
  auto got = read();
  EXPECT_THAT(got.template_errors(), ElementsAre("模板音频不存在：songs/none.mp3", "歌手模板第 2 行缺少歌手名",
                                                 "专辑模板第 2 行缺少专辑名或歌手名"));
}

TEST_F(TemplateWorkspace, ReadingTextsComeBeforeApplyingTexts) {
  // The first row fails when it is applied and the second when it is read. The later row's message
  // still comes first, because the whole template is read before a row is applied.
  put("音乐资料-歌曲.csv", csv_text(song_header, {"t,s,,,songs/none.mp3,,,", "bad", "u,s,,,songs/a.mp3,,,"}));
  auto got = read({entry("songs/a.mp3")});
  // The record refused for its length is left out of the count; the one without an entry is in it.
  EXPECT_EQ(got.song_row_count, 2u);
  ASSERT_EQ(got.song_errors.size(), 2u);
  EXPECT_THAT(got.song_errors[0], ::testing::StartsWith("歌曲模板第 3 行格式错误：CSV error: record 2"));
  EXPECT_EQ(got.song_errors[1], "模板音频不存在：songs/none.mp3");
  EXPECT_EQ(got.entries[0].title, text("u"));
}

// Sources whose failures a temporary folder cannot provoke.
class failing_source final : public csv::byte_source {
 public:
  failing_source(std::string bytes) : bytes_(std::move(bytes)) {}
  // Hands out the stored bytes in pieces of at most out.size(). Once they are used up it fails
  // instead of returning 0 for the end, so the reader first parses what came before and then meets
  // the error.
  result<std::size_t> read(std::span<char> out) override {
    if (bytes_.empty()) return make_error("Input/output error (os error 5)");
    std::size_t n = std::min(out.size(), bytes_.size());
    std::copy_n(bytes_.data(), n, out.data());
    // Drops what was delivered; an empty string is what makes the next call fail.
    bytes_.erase(0, n);
    return n;
  }

 private:
  std::string bytes_;
};

TEST_F(TemplateWorkspace, UnreadableTemplatesAreReported) {
  // The bytes on disk are well formed, so the failures expected below come from the opener.
  put("音乐资料-歌曲.csv", csv_text(song_header, {"t,s,,,songs/a.mp3,,,"}));
  put("音乐资料-歌手.csv", csv_text(singer_header, {"甲,,,,,,"}));
  put("音乐资料-专辑.csv", csv_text(album_header, {"专,歌,,,,,,"}));
  // The three templates fail at different points: the first on opening, the second within its
  // header and the third within its second record.
  template_opener open = [&](const std::string& path) -> result<std::unique_ptr<csv::byte_source>> {
    if (path == ws_ + "/音乐资料-歌曲.csv") return make_error("Permission denied (os error 13)");
    if (path == ws_ + "/音乐资料-歌手.csv") {
      return std::unique_ptr<csv::byte_source>(std::make_unique<failing_source>(bom + "歌手名,"));
    }
    // The album template fails after its first record.
    return std::unique_ptr<csv::byte_source>(
        std::make_unique<failing_source>(csv_text(album_header, {"专,歌,,,,,,"}) + "专二,"));
  };
  auto got = read({entry("songs/a.mp3")}, open);
  EXPECT_EQ(got.song_row_count, 0u);
  EXPECT_EQ(got.entries[0].title, std::nullopt);
  // A failure before the header is complete makes the whole template unreadable. After that it is
  // reported at the line of the record being read, here 3 for the second record.
  EXPECT_THAT(got.template_errors(), ElementsAre("无法读取歌曲模板：Permission denied (os error 13)",
                                                 "无法读取歌手模板：Input/output error (os error 5)",
                                                 "专辑模板第 3 行格式错误：Input/output error (os error 5)"));
  EXPECT_THAT(got.artists, IsEmpty());
  // The record completed before the failure is kept.
  ASSERT_EQ(got.albums.size(), 1u);
  EXPECT_EQ(got.albums[0].title, "专");
}

// The key serves for comparison, not for opening a file. Backslashes become slashes and letters
// are lower-cased, but doubled slashes and dot segments stay, so two spellings of one location can
// differ. An invalid byte becomes U+FFFD, so different names can share a key.
TEST(MatchKey, ToSlashPath) {
  struct key_case {
    std::string path;
    std::string key;
  };
  const key_case cases[] = {
      {"/Music\\Disc 1\\A.MP3", "/music/disc 1/a.mp3"},
      {"/m/ΟΔΟΣ/x.mp3", "/m/οδος/x.mp3"},  // final sigma at the end of a word
      {"/m/ΟΔΟΣ.mp3", "/m/οδοσ.mp3"},      // "." does not end the word
      {"/m/ΣΑΣ ΣΑ.mp3", "/m/σας σα.mp3"},
      {"/m/ÄÖÜ.flac", "/m/äöü.flac"},
      {"/m/ПЕСНЯ.ogg", "/m/песня.ogg"},
      {"/m/İ.mp3", "/m/i\xCC\x87.mp3"},  // full mapping: dotted capital I becomes i + dot
      {"/m/\xFFX.mp3", "/m/\xEF\xBF\xBDx.mp3"},
      {"/m//./../x/", "/m//./../x/"},
      {"/m/歌曲.MP3", "/m/歌曲.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_slash_path(c.path), c.key) << c.path;
  }
}

TEST_F(TemplateWorkspace, ResolveWorkspaceFile) {
  put("artists/a.png");
  // Only something that resolves to a file counts, so this folder gives nothing despite its name.
  fsys::create_directories(ws_ + "/artists/folder.png");
  fsys::create_symlink(ws_ + "/artists/a.png", ws_ + "/artists/link.png");
  fsys::create_symlink(ws_ + "/artists/gone.png", ws_ + "/artists/broken.png");
  struct resolve_case {
    std::string field;
    std::optional<std::string> path;
  };
  // The result is the joined text, with links and dot segments left in it. Blanks around the field
  // are trimmed and backslashes turned, but case counts here, unlike in the match key: A.PNG is
  // not found. The literal after the ideographic space is split because the "a" of artists would
  // otherwise be read as part of the hex escape. In the last case the length of 15 keeps the NUL
  // and the x behind it; the field gives nothing, rather than the existing file named before the
  // NUL.
  const std::vector<resolve_case> cases = {
      {"artists/a.png", ws_ + "/artists/a.png"},
      {" \xE3\x80\x80"
       "artists/a.png\t",
       ws_ + "/artists/a.png"},
      {"artists\\a.png", ws_ + "/artists/a.png"},
      {ws_ + "/artists/a.png", ws_ + "/artists/a.png"},
      {"artists/./../artists/a.png", ws_ + "/artists/./../artists/a.png"},
      {"artists/link.png", ws_ + "/artists/link.png"},
      {"artists/broken.png", std::nullopt},
      {"artists/folder.png", std::nullopt},
      {"artists/A.PNG", std::nullopt},
      {"", std::nullopt},
      {"\xE3\x80\x80", std::nullopt},
      {std::string("artists/a.png\0x", 15), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_workspace_file(ws_, c.field), c.path) << c.field;
  }
}

TEST_F(TemplateWorkspace, WorkspaceTextEndingInASlash) {
  put("songs/a.mp3");
  put("音乐资料-歌曲.csv", csv_text(song_header, {"t,s,,,songs/a.mp3,,,"}));
  local_audio_entry e;
  e.path = ws_ + "/songs/a.mp3";
  // The entry's path has a single slash after the workspace, while the workspace text now ends in
  // one. Adding another when joining would give a key with a doubled slash, which is not
  // collapsed, and the row would miss its entry.
  auto got = read_workspace_templates(ws_ + "/", {e});
  EXPECT_EQ(got.entries[0].title, text("t"));
}

}  // namespace
