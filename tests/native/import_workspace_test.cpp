/*
 * Runs initialize_import_workspace and scan_import_workspace against real folders and checks the
 * JSON replies and what is left on disk. Set-up makes the four sub-folders first, then writes
 * whichever templates and guide are absent, and answers with the same report a scan of that folder
 * gives. A scan walks the tree, sorts files into classes by extension and place, and joins
 * template rows to the audio entries. The header strings below supply the expected file contents
 * and part of the byte totals. Tests build their own temp_tree, so they do not depend on each
 * other's order.
 */
#include "commands/import_workspace.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scan_temp_tree.hpp"

namespace orvale::commands {
namespace {

using orvale::testing::reply_json;
using orvale::testing::temp_tree;
using json = nlohmann::ordered_json;

// Must stay above the three header strings: they are built from it at start-up, and globals in one
// source file are initialised in the order they are defined.
const std::string bom = "\xEF\xBB\xBF";
// Header rows are compared byte for byte, so the mark, the column order and the CRLF all matter.
// Chinese characters take 3 bytes in UTF-8: here 17 of them make 51, plus 6 commas, 2 for CRLF and
// 3 for the mark, which gives 62.
const std::string singer_csv = bom + "歌手名,别名,语种,风格,地区,头像文件,简介\r\n";
const std::string album_csv = bom + "专辑名,歌手名,发行年份,唱片公司,风格,语种,封面文件,简介\r\n";
const std::string song_csv = bom + "歌曲名,歌手名,专辑名,音轨号,音频文件,歌词文件,风格,语种\r\n";
const char* singer_name = "音乐资料-歌手.csv";
const char* album_name = "音乐资料-专辑.csv";
const char* song_name = "音乐资料-歌曲.csv";

// Lays down the least that a scan reports as initialized: four folders and three header-only
// templates. It adds no README, because hasReadme has no part in that flag. With at set to "ws"
// the entries go under "ws/"; left empty, they go in the root of the tree.
void make_complete(const temp_tree& t, const std::string& at = "") {
  std::string p = at.empty() ? "" : at + "/";
  for (const char* d : {"artists", "albums", "songs", "lyrics"}) t.dir(p + d);
  t.file(p + singer_name, singer_csv);
  t.file(p + album_name, album_csv);
  t.file(p + song_name, song_csv);
}

// What the README must be for the user: a titled guide in numbered steps, in lines that every
// editor shows as lines (CRLF, no byte-order mark), naming every template and folder that set-up
// left beside it, so the user learns where each kind of file goes.
void expect_guide(const std::string& text, const std::string& ws) {
  // rfind with start position 0 can match only at the very beginning, so this is a prefix test
  // that does not search the rest of the text.
  EXPECT_EQ(text.rfind("音乐资料包使用说明\r\n", 0), 0u) << text;
  EXPECT_NE(text.substr(0, 3), bom);
  // Guards the substr below, which would throw on a text shorter than two bytes. A failed ASSERT
  // leaves only this helper; the calling test carries on.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Looks at the byte before each line feed. The at > 0 test keeps a text that starts with a line
  // feed from reading at index -1.
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "bare line feed at byte " << at;
  }
  // Counts consecutive steps from 1 and stops at the first number missing, so a guide with steps
  // 1, 2 and 4 counts as 2. Each number must follow a CRLF, which keeps digits inside a sentence
  // from counting.
  int steps = 0;
  while (text.find("\r\n" + std::to_string(steps + 1) + ". ") != std::string::npos) ++steps;
  EXPECT_GE(steps, 6) << text;
  // Names come from the disk and not from a list, so an entry that set-up starts to create must
  // also be mentioned in the guide.
  int named = 0;
  for (const auto& e : std::filesystem::directory_iterator(ws)) {
    std::string name = e.path().filename().string();
    if (name == "README.txt") continue;
    ++named;
    EXPECT_NE(text.find(name), std::string::npos) << name << " is not in the guide";
  }
  // Three templates and four folders. Without this count the loop would pass on an empty folder,
  // having checked nothing.
  EXPECT_EQ(named, 7);
}

// Gives the bare names one level deep. directory_iterator promises no order, so they are sorted by
// bytes: README.txt comes before the lower-case folders, and the Chinese names come last.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WorkspaceSetUp, FreshFolderSeveralLevelsDown) {
  temp_tree t;
  std::string ws = t.path("a/b/c/ws");
  auto reply = reply_json(initialize_import_workspace(ws));
  ASSERT_TRUE(reply.ok()) << reply.error_text();
  EXPECT_EQ(t.read(std::string("a/b/c/ws/") + singer_name), singer_csv);
  EXPECT_EQ(t.read(std::string("a/b/c/ws/") + album_name), album_csv);
  EXPECT_EQ(t.read(std::string("a/b/c/ws/") + song_name), song_csv);
  expect_guide(t.read("a/b/c/ws/README.txt"), ws);
  // The sizes are pinned as numbers too, since a slip in the constants above could otherwise match
  // the same slip in the code under test.
  EXPECT_EQ(singer_csv.size(), 62u);
  EXPECT_EQ(album_csv.size(), 84u);
  EXPECT_EQ(song_csv.size(), 84u);
  for (const char* d : {"artists", "albums", "songs", "lyrics"}) {
    EXPECT_TRUE(std::filesystem::is_directory(ws + "/" + d)) << d;
    EXPECT_TRUE(std::filesystem::is_empty(ws + "/" + d)) << d;
  }
  // README.txt has a lyric extension, hence lyricCount 1 in a fresh workspace. The templates take
  // 62 + 84 + 84 = 230 of the 1145 bytes, leaving 915 for the guide, so changing the guide's
  // length means changing this total. The path is pasted in unescaped and must hold no quote or
  // backslash.
  json expected = json::parse(R"({"directory":")" + ws + R"(","initialized":true,"hasExcel":true,
    "hasReadme":true,"missingDirs":[],"audioCount":0,"lyricCount":1,"artistImageCount":0,
    "albumImageCount":0,"otherImageCount":0,"totalFiles":4,"totalBytes":1145,"templateSongCount":0,
    "templateErrors":[],"artists":[],"albums":[],"entries":[]})");
  // Comparing the dumped texts checks key order as well as values, because ordered_json keeps keys
  // in the order they were inserted.
  EXPECT_EQ(reply->dump(), expected.dump());
}

TEST(WorkspaceSetUp, ShortRelativeFoldersWithMissingParents) {
  // Texts short enough to live inside the string object itself, relative to the working folder.
  temp_tree t;
  // The working folder belongs to the whole process, so it is remembered here and put back at the
  // end for the tests that run later.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(t.root());
  for (const std::string ws : {"a/b", "x/y/z", "p/q/r/s/t"}) {
    auto reply = reply_json(initialize_import_workspace(ws));
    ASSERT_TRUE(reply.ok()) << ws << ": " << reply.error_text();
    // The reply repeats the relative text as given; it is not turned into an absolute path.
    EXPECT_EQ(reply.value()["directory"], ws);
    EXPECT_TRUE(reply.value()["initialized"]) << ws;
    std::vector<std::string> expected{"README.txt", "albums",   "artists", "lyrics",
                                      "songs",      album_name, song_name, singer_name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(t.path(ws)), expected) << ws;
  }
  std::filesystem::current_path(before);
}

TEST(WorkspaceSetUp, SecondCallChangesNothing) {
  temp_tree t;
  std::string ws = t.path("ws");
  ASSERT_TRUE(initialize_import_workspace(ws).ok());
  // An old time is stamped on everything, so any rewrite would show as a jump to the present. The
  // folders are stamped too, the empty name meaning ws itself: creating or removing an entry, even
  // a short-lived one, would change its folder's time.
  for (const char* name : {singer_name, album_name, song_name, "README.txt"})
    t.set_mtime(std::string("ws/") + name, 1'000'000'000);
  for (const char* name : {"artists", "albums", "songs", "lyrics", ""})
    t.set_mtime(std::string("ws/") + name, 1'000'000'000);
  // The scan runs after the stamping, and its reply is the yardstick: a repeated set-up must
  // answer exactly as a plain scan does.
  auto first = reply_json(scan_import_workspace(ws));
  auto again = reply_json(initialize_import_workspace(ws));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->dump(), first->dump());
  for (const char* name :
       {singer_name, album_name, song_name, "README.txt", "artists", "albums", "songs", "lyrics", ""}) {
    struct stat st;
    ASSERT_EQ(::stat((ws + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000) << name;
  }
}

TEST(WorkspaceSetUp, RefusesWhatIsNoFolderWithoutCreatingAnything) {
  temp_tree t;
  t.file("file.txt", "x");
  t.file("link-target.txt");
  t.link("to-file", t.path("link-target.txt"));
  // The empty text gets the same message as a plain file here, whereas a scan answers it with the
  // "does not exist" message. The link shows that the check follows links to their target.
  for (const std::string& directory : {std::string(), t.path("file.txt"), t.path("to-file")}) {
    auto reply = reply_json(initialize_import_workspace(directory));
    ASSERT_FALSE(reply.ok()) << directory;
    EXPECT_EQ(reply.error_text(), "请选择一个文件夹作为资料包工作区") << directory;
  }
  EXPECT_EQ(listing(t.root()), (std::vector<std::string>{"file.txt", "link-target.txt", "to-file"}));
  EXPECT_EQ(t.read("file.txt"), "x");
}

TEST(WorkspaceSetUp, TextWithNulCreatesNothing) {
  temp_tree t;
  // The explicit length 5 is needed: without it the string would end at the NUL and the call would
  // receive a valid "ws". A system call given these bytes as a C string would likewise see only
  // "ws" and create it.
  auto reply = reply_json(initialize_import_workspace(t.path("ws") + std::string("\0more", 5)));
  ASSERT_FALSE(reply.ok());
  EXPECT_TRUE(listing(t.root()).empty());  // not even the shorter "ws"
}

TEST(WorkspaceSetUp, FileNamedLikeASubFolderStopsWithTheSystemText) {
  temp_tree t;
  t.file("ws/songs", "not a folder");
  auto reply = reply_json(initialize_import_workspace(t.path("ws")));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error_text(), "File exists (os error 17)");
  // Shows the order of work: artists and albums were made, songs failed, and lyrics and the
  // templates were not reached. What was made before the failure stays; there is no rollback.
  EXPECT_EQ(listing(t.path("ws")), (std::vector<std::string>{"albums", "artists", "songs"}));
  EXPECT_EQ(t.read("ws/songs"), "not a folder");
}

TEST(WorkspaceSetUp, ParentThatIsAFileGivesTheSystemText) {
  temp_tree t;
  t.file("plain");
  // Here the failure comes from creating the workspace folder itself, since nothing can be made
  // beneath a plain file.
  auto reply = reply_json(initialize_import_workspace(t.path("plain/ws")));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error_text(), "Not a directory (os error 20)");
}

TEST(WorkspaceSetUp, ExistingEntriesAreLeftExactlyAsTheyAre) {
  temp_tree t;
  t.dir(std::string("ws/") + album_name);                        // a folder named like a template
  t.file(std::string("ws/") + song_name, "");                    // an empty template
  t.file(std::string("ws/") + singer_name, "歌手名\r\n周\r\n");  // the user's own rows
  t.file("ws/README.txt", "mine");
  auto reply = reply_json(initialize_import_workspace(t.path("ws")));
  ASSERT_TRUE(reply.ok()) << reply.error_text();
  EXPECT_TRUE(std::filesystem::is_directory(t.path(std::string("ws/") + album_name)));
  EXPECT_EQ(t.read(std::string("ws/") + song_name), "");
  EXPECT_EQ(t.read(std::string("ws/") + singer_name), "歌手名\r\n周\r\n");
  EXPECT_EQ(t.read("ws/README.txt"), "mine");
  // The flag goes by names being present. A folder in place of the album template and an empty
  // song template still count.
  EXPECT_TRUE((*reply)["initialized"].get<bool>());
}

TEST(WorkspaceSetUp, LinksNamedLikeTemplatesAreNeverWrittenThrough) {
  temp_tree t;
  t.dir("ws");
  // The link already occupies the template's name, so set-up must neither replace it nor create
  // the file it points to.
  t.link(std::string("ws/") + singer_name, t.path("elsewhere/target.csv"));  // dangling
  t.file("real.txt", "keep");
  t.link("ws/README.txt", t.path("real.txt"));
  auto reply = reply_json(initialize_import_workspace(t.path("ws")));
  ASSERT_TRUE(reply.ok()) << reply.error_text();
  // exists follows links, while is_symlink looks at the link itself; both are needed to show that
  // the target was not made and the link is still in place.
  EXPECT_FALSE(std::filesystem::exists(t.path("elsewhere")));
  EXPECT_TRUE(std::filesystem::is_symlink(t.path(std::string("ws/") + singer_name)));
  EXPECT_EQ(t.read("real.txt"), "keep");
  EXPECT_EQ(t.read(std::string("ws/") + album_name), album_csv);
  EXPECT_EQ(t.read(std::string("ws/") + song_name), song_csv);
  // The dangling link does not count as the template.
  EXPECT_FALSE((*reply)["hasExcel"].get<bool>());
}

TEST(WorkspaceSetUp, DeletedTemplatesAreWrittenAgain) {
  temp_tree t;
  std::string ws = t.path("ws");
  ASSERT_TRUE(initialize_import_workspace(ws).ok());
  // Keeps the first guide for comparison, so the rewritten one has to be identical and not just
  // present.
  const std::string guide = t.read("ws/README.txt");
  t.file("ws/songs/a.mp3", "audio");
  std::filesystem::remove(ws + "/" + song_name);
  std::filesystem::remove(ws + "/README.txt");
  auto reply = reply_json(initialize_import_workspace(ws));
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(t.read(std::string("ws/") + song_name), song_csv);
  EXPECT_EQ(t.read("ws/README.txt"), guide);
  EXPECT_EQ(t.read("ws/songs/a.mp3"), "audio");
  EXPECT_EQ((*reply)["audioCount"], 1);
}

TEST(WorkspaceSetUp, FailedWriteLeavesNoHalfTemplate) {
  temp_tree t;
  t.dir("ws");
  std::string ws = t.path("ws");
  // In a child: the file size limit makes every write beyond 10 bytes fail.
  pid_t pid = ::fork();
  // The limit cannot safely be set in the test process, where it would hit later writes as well.
  // Checks made in the child are not seen by the parent's test run, so the result travels back as
  // the exit status.
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Crossing the limit raises SIGXFSZ, which kills the process by default. With the signal
    // ignored, the write returns error 27 instead and the code under test can handle it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Even the smallest template has 62 bytes, so a write can put down 10 bytes and then fail.
    // That partial file is what must be gone afterwards.
    struct rlimit limit = {10, 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto reply = reply_json(initialize_import_workspace(ws));
    // The child leaves through _exit, so it does not return into the test runner or run the
    // destructor of its copy of t, which refers to the parent's folder.
    bool ok = !reply.ok() && reply.error_text() == "File too large (os error 27)";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // False if the child was killed by a signal, in which case the exit status below would mean
  // nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The first template failed and was not left half-written; the later files were not tried.
  EXPECT_EQ(listing(ws), (std::vector<std::string>{"albums", "artists", "lyrics", "songs"}));
  // The parent has no size limit, so a retry must finish the job. A leftover partial file would be
  // taken as existing and kept, and the content check would catch it.
  ASSERT_TRUE(initialize_import_workspace(ws).ok());
  EXPECT_EQ(t.read(std::string("ws/") + singer_name), singer_csv);
}

TEST(WorkspaceScan, EmptyFolder) {
  temp_tree t;
  auto reply = reply_json(scan_import_workspace(t.root()));
  ASSERT_TRUE(reply.ok());
  // An empty folder is a valid scan, not an error. The missing folders are listed in the fixed
  // order artists, albums, songs, lyrics, not alphabetically.
  json expected = json::parse(R"({"directory":")" + t.root() + R"(","initialized":false,"hasExcel":false,
    "hasReadme":false,"missingDirs":["artists","albums","songs","lyrics"],"audioCount":0,"lyricCount":0,
    "artistImageCount":0,"albumImageCount":0,"otherImageCount":0,"totalFiles":0,"totalBytes":0,
    "templateSongCount":0,"templateErrors":[],"artists":[],"albums":[],"entries":[]})");
  EXPECT_EQ(reply->dump(), expected.dump());
}

TEST(WorkspaceScan, Refusals) {
  temp_tree t;
  t.file("f.txt");
  t.link("dangling", "nowhere");
  // A broken link is treated like a missing path, because following it leads nowhere. The other
  // message is kept for something that exists but is not a folder.
  struct {
    std::string directory;
    std::string text;
  } cases[] = {
      {"", "资料包文件夹不存在"},
      {t.path("missing"), "资料包文件夹不存在"},
      {t.path("dangling"), "资料包文件夹不存在"},
      {t.path("f.txt"), "请选择一个文件夹作为资料包工作区"},
  };
  for (const auto& c : cases) {
    auto reply = reply_json(scan_import_workspace(c.directory));
    ASSERT_FALSE(reply.ok()) << c.directory;
    EXPECT_EQ(reply.error_text(), c.text);
  }
}

// hasExcel is true if an entry named 音乐资料.xlsx exists, as file or folder, or if all three
// templates do. A sub-folder counts as present only if its exact name leads to a folder, directly
// or through a link.
TEST(WorkspaceScan, ExcelFlagAndMissingFolders) {
  struct {
    const char* label;
    std::function<void(const temp_tree&)> build;
    bool has_excel;
    std::vector<std::string> missing;
  } cases[] = {
      {"workbook file, no templates",
       [](const temp_tree& t) {
         for (const char* d : {"artists", "albums", "songs", "lyrics"}) t.dir(d);
         t.file("音乐资料.xlsx");
       },
       true,
       {}},
      {"workbook named folder",
       [](const temp_tree& t) {
         for (const char* d : {"artists", "albums", "songs", "lyrics"}) t.dir(d);
         t.dir("音乐资料.xlsx");
       },
       true,
       {}},
      {"two of three templates",
       [](const temp_tree& t) {
         for (const char* d : {"artists", "albums", "songs", "lyrics"}) t.dir(d);
         t.file(singer_name);
         t.file(song_name);
       },
       false,
       {}},
      {"file named songs",
       [](const temp_tree& t) {
         make_complete(t);
         std::filesystem::remove(t.path("songs"));
         t.file("songs");
         t.file("音乐资料.xlsx");
       },
       true,
       {"songs"}},
      {"links: to a folder present, to a file or broken missing",
       [](const temp_tree& t) {
         t.file(singer_name);
         t.file(album_name);
         t.file(song_name);
         t.dir("store/lyrics-here");
         t.link("lyrics", t.path("store/lyrics-here"));
         t.file("store/plain");
         t.link("artists", t.path("store/plain"));
         t.link("albums", t.path("store/none"));
         t.dir("songs");
       },
       true,
       {"artists", "albums"}},
      {"upper-case folder names do not count",
       [](const temp_tree& t) {
         make_complete(t);
         std::filesystem::remove(t.path("artists"));
         t.dir("Artists");
       },
       true,
       {"artists"}},
  };
  for (const auto& c : cases) {
    temp_tree t;
    c.build(t);
    auto reply = reply_json(scan_import_workspace(t.root()));
    ASSERT_TRUE(reply.ok()) << c.label;
    EXPECT_EQ((*reply)["hasExcel"].get<bool>(), c.has_excel) << c.label;
    EXPECT_EQ((*reply)["missingDirs"].get<std::vector<std::string>>(), c.missing) << c.label;
    // Both conditions are needed. Two of three templates with all folders gives false, and so does
    // a workbook with songs missing.
    EXPECT_EQ((*reply)["initialized"].get<bool>(), c.has_excel && c.missing.empty()) << c.label;
  }
}

TEST(WorkspaceScan, FolderNamedReadmeCounts) {
  temp_tree t;
  t.dir("README.txt");
  auto reply = reply_json(scan_import_workspace(t.root()));
  EXPECT_TRUE((*reply)["hasReadme"].get<bool>());
  EXPECT_EQ((*reply)["lyricCount"], 0);  // a folder is never counted as a file
}

// Picks out the counters so that one comparison covers them together and a mismatch prints them
// all. The map sorts its keys, so the order in the reply does not matter here.
std::map<std::string, std::uint64_t> counters(const json& reply) {
  std::map<std::string, std::uint64_t> out;
  for (const char* key : {"audioCount", "lyricCount", "artistImageCount", "albumImageCount", "otherImageCount",
                          "totalFiles", "totalBytes"})
    out[key] = reply[key].get<std::uint64_t>();
  return out;
}

TEST(WorkspaceScan, FileClasses) {
  temp_tree t;
  // Contents have different lengths so that totalBytes shows what was read: 1 + 2 + 3 + 4 + 5 =
  // 15, plus eight files of one byte, gives 23. Extensions match in any letter case.
  t.file("songs/a/x.MP3", "1");
  t.file("lyrics/x.LRC", "22");
  t.file("artists/s.Jpeg", "333");
  t.file("albums/deep/c.webp", "4444");
  t.file("songs/a/cover.png", "55555");
  t.file("notes.txt", "6");
  t.file("image.gif", "7");
  t.file("Artists/p.png", "8");  // not the artists folder: case matters
  t.file("x.lrc.bak", "9");
  // A name that is just a dot and letters has no extension, and "y." has an empty one. With
  // image.gif and x.lrc.bak these belong to no class, so 9 classified files and 4 others make the
  // 13 in totalFiles.
  t.file(".png", "A");
  t.file("y.", "B");
  t.file("top.jpg", "C");
  t.file("a.KRC", "D");
  auto reply = reply_json(scan_import_workspace(t.root()));
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(counters(*reply), (std::map<std::string, std::uint64_t>{{"audioCount", 1},
                                                                    {"lyricCount", 3},
                                                                    {"artistImageCount", 1},
                                                                    {"albumImageCount", 1},
                                                                    {"otherImageCount", 3},
                                                                    {"totalFiles", 13},
                                                                    {"totalBytes", 23}}));
  ASSERT_EQ((*reply)["entries"].size(), 1u);
  // Lookups build lower-case names: lyrics/x.LRC is not x.MP3's lyric on a case-sensitive disk.
  EXPECT_EQ((*reply)["entries"][0]["lyricPath"], nullptr);
}

TEST(WorkspaceScan, LinksInsideTheWorkspace) {
  temp_tree t;
  make_complete(t, "ws");
  t.file("ws/songs/a.mp3", "aa");
  // Following this link without a check would never end. The two links to shared below must both
  // be walked, so skipping every folder seen before would be wrong: it would lose the second
  // s.flac.
  t.link("ws/songs/back", t.path("ws"));  // a cycle back to the workspace
  t.file("shared/s.flac", "sss");
  t.link("ws/songs/one", t.path("shared"));
  t.link("ws/songs/two", t.path("shared"));
  t.link("ws/gone.mp3", t.path("nothing.mp3"));  // counts nowhere
  auto reply = reply_json(scan_import_workspace(t.path("ws")));
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ((*reply)["audioCount"], 3);
  EXPECT_EQ((*reply)["totalFiles"], 6);  // three templates + a.mp3 + s.flac twice
  // Three templates, then a.mp3 with 2 bytes and s.flac with 3 bytes for each of the two links,
  // 238 in all.
  EXPECT_EQ((*reply)["totalBytes"], 62 + 84 + 84 + 2 + 3 + 3);
  std::vector<std::string> paths;
  for (const auto& e : (*reply)["entries"]) paths.push_back(e["path"]);
  // Entries carry the path through the link, not the target's real path, so one file on disk
  // appears as two separate entries.
  EXPECT_EQ(paths, (std::vector<std::string>{t.path("ws/songs/a.mp3"), t.path("ws/songs/one/s.flac"),
                                             t.path("ws/songs/two/s.flac")}));
}

TEST(WorkspaceScan, UnlistableSubFolderIsLeftOut) {
  temp_tree t;
  make_complete(t, "ws");
  t.file("ws/songs/open/a.mp3");
  t.file("ws/songs/closed/b.mp3");
  ::chmod(t.path("ws/songs/closed").c_str(), 0);
  std::string ws = t.path("ws");
  // Root can list a folder whatever its mode, so the scan has to run without that privilege for
  // the closed folder to matter. The scan still succeeds and reports a.mp3 alone.
  EXPECT_TRUE(orvale::testing::as_unprivileged([&] {
    auto reply = reply_json(scan_import_workspace(ws));
    return reply.ok() && (*reply)["audioCount"] == 1 && (*reply)["entries"].size() == 1;
  }));
}

TEST(WorkspaceScan, DirectoryTextStaysAsSentWhileEntriesJoinToIt) {
  temp_tree t;
  t.file("ws/songs/a.mp3");
  // The trailing slash must come back in directory but must not turn into a double slash in the
  // joined entry paths.
  std::string sent = t.path("ws") + "/";
  auto reply = reply_json(scan_import_workspace(sent));
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ((*reply)["directory"], sent);
  EXPECT_EQ((*reply)["entries"][0]["path"], t.path("ws/songs/a.mp3"));
  EXPECT_TRUE((*reply)["missingDirs"] == json({"artists", "albums", "lyrics"}));
}

TEST(WorkspaceScan, EntriesAreSortedAndCarryWorkspaceLyrics) {
  temp_tree t;
  make_complete(t);
  t.file("songs/b/B.mp3");
  t.file("songs/a.mp3");
  t.file("songs/b/x.flac");
  // Sits at the same place under lyrics as the audio file does under songs: songs/b/x.flac finds
  // lyrics/b/x.lrc.
  t.file("lyrics/b/x.lrc", "x");
  auto reply = reply_json(scan_import_workspace(t.root()));
  ASSERT_TRUE(reply.ok());
  const auto& entries = (*reply)["entries"];
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["path"], t.path("songs/a.mp3"));
  EXPECT_EQ(entries[1]["path"], t.path("songs/b/B.mp3"));
  EXPECT_EQ(entries[2]["path"], t.path("songs/b/x.flac"));
  EXPECT_EQ(entries[2]["lyricPath"], t.path("lyrics/b/x.lrc"));
  // The lyric's content is sent as an array of byte values, and the letter x is 120.
  EXPECT_EQ(entries[2]["lyricBytes"], json::array({120}));
  EXPECT_EQ((*reply)["lyricCount"], 1);
}

TEST(WorkspaceScan, TemplatesDecorateEntriesAndListTheirProblemsInTemplateOrder) {
  temp_tree t;
  for (const char* d : {"artists", "albums", "songs", "lyrics"}) t.dir(d);
  t.file("songs/Disc 1/A.MP3");
  t.file("songs/b.mp3");
  // The first row names songs/disc 1/a.mp3 while the disk has songs/Disc 1/A.MP3, so template
  // paths match without regard to case. The second row points to no file.
  t.file(song_name, song_csv + "示例歌曲,示例歌手,,1,songs/disc 1/a.mp3,,,\r\n" + "x,y,,,songs/none.mp3,,,\r\n");
  t.file(singer_name, singer_csv + ",,,,,,\r\n" + "周,,,,,,\r\n");
  t.file(album_name, album_csv + "潮汐信,周,2020年,,,,,\r\n");
  auto reply = reply_json(scan_import_workspace(t.root()));
  ASSERT_TRUE(reply.ok());
  // Counts template rows, including the one whose audio is missing.
  EXPECT_EQ((*reply)["templateSongCount"], 2);
  // Problems come in the order song, singer, album. Row numbers include the header, so the first
  // data row is row 2.
  EXPECT_EQ((*reply)["templateErrors"], json({"模板音频不存在：songs/none.mp3", "歌手模板第 2 行缺少歌手名",
                                              "专辑模板第 2 行发行年份无效：2020年"}));
  const auto& entries = (*reply)["entries"];
  ASSERT_EQ(entries.size(), 2u);
  // Paths sort by bytes, not alphabetically: capital D (68) comes before small b (98), which puts
  // Disc 1 ahead of b.mp3.
  EXPECT_EQ(entries[0]["path"], t.path("songs/Disc 1/A.MP3"));
  EXPECT_EQ(entries[0]["title"], "示例歌曲");
  EXPECT_EQ(entries[0]["singer"], "示例歌手");
  // An empty cell becomes null, not an empty text. The next entry has no template row at all and
  // gets a null title as well.
  EXPECT_EQ(entries[0]["album"], nullptr);
  EXPECT_EQ(entries[1]["title"], nullptr);
  // The row without a name is reported and dropped. The album with a bad year is reported but
  // kept, losing just the year.
  ASSERT_EQ((*reply)["artists"].size(), 1u);
  EXPECT_EQ((*reply)["artists"][0]["name"], "周");
  ASSERT_EQ((*reply)["albums"].size(), 1u);
  EXPECT_EQ((*reply)["albums"][0]["publishYear"], nullptr);
  // Template problems do not affect the flag, which depends on the folders and templates being
  // there.
  EXPECT_TRUE((*reply)["initialized"].get<bool>());
}

}  // namespace
}  // namespace orvale::commands
