/*
 * Runs the audio scan on temporary trees and checks which files become entries, which lyric each
 * one gets and what JSON is replied. Scans walk a folder, build an entry per audio file, look for
 * a lyric beside it and sort by path; the workspace form also looks in a lyrics folder and leaves
 * sorting to its caller. Later tests compare the command's reply with the text made from the entry
 * list, byte for byte. Tests that depend on denied access run their check through as_unprivileged,
 * because the superuser is not held back by file modes.
 */
#include "commands/audio_scan.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "scan_temp_tree.hpp"

namespace orvale::commands {
namespace {

using orvale::testing::reply_json;
using orvale::testing::temp_tree;
using json = nlohmann::ordered_json;

// Keeps the order of the entries, so comparing the result checks the sorting along with the
// contents.
std::vector<std::string> paths_of(const std::vector<local_audio_entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.path);
  return out;
}

// The pointer leads into the given vector and holds only as long as that vector is neither changed
// nor destroyed. Null means no entry has exactly this path.
const local_audio_entry* find(const std::vector<local_audio_entry>& entries, const std::string& path) {
  for (const auto& e : entries)
    if (e.path == path) return &e;
  return nullptr;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(AudioScan, AudioTestLooksAtTheExtensionOnly) {
  // A leading dot starts a name, not an extension, so .mp3 alone is not audio while .hidden.ogg
  // is. A trailing slash is ignored, a path ending in .. has no name to look at, and an extension
  // with a byte that is not UTF-8 matches nothing.
  struct {
    const char* path;
    bool audio;
  } cases[] = {
      {"a.mp3", true},         {"a.MP3", true},        {"a.Flac", true},         {"a.wav", true},   {"a.m4a", true},
      {"a.AAC", true},         {"a.ogg", true},        {"/x/.hidden.ogg", true}, {".mp3", false},   {"song.", false},
      {"song.mp3.bak", false}, {"song", false},        {"a.mp4", false},         {"a.opus", false}, {"a.mp3/", true},
      {"a.\xFFmp3", false},    {"/dir.mp3/..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_audio_file(c.path), c.audio) << c.path;
}

TEST(AudioScan, ScanFindsAudioFilesByNameBelowTheFolder) {
  temp_tree t;
  t.file("m/song.MP3", "abc");
  t.file("m/.hidden.flac");
  t.file("m/.mp3");
  t.file("m/song.");
  t.file("m/song.mp3.bak");
  t.file("m/noext");
  t.file("m/sub/deeper/tune.Ogg");
  t.dir("m/folder.mp3");  // a folder is walked, never an entry
  t.file("m/folder.mp3/inside.wav");
  auto scanned = scan_audio_entries(t.path("m"));
  ASSERT_TRUE(scanned.ok()) << scanned.error_text();
  // The files were created in another order; the result is sorted by bytes, so the dot of
  // .hidden.flac comes first.
  EXPECT_EQ(paths_of(*scanned), (std::vector<std::string>{
                                    t.path("m/.hidden.flac"),
                                    t.path("m/folder.mp3/inside.wav"),
                                    t.path("m/song.MP3"),
                                    t.path("m/sub/deeper/tune.Ogg"),
                                }));
  const auto* song = find(*scanned, t.path("m/song.MP3"));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->file_name, "song.MP3");
  EXPECT_EQ(song->file_format, "MP3");  // as on disk, not lower-cased
  EXPECT_EQ(song->file_size, 3u);
  // No lyric lies beside the song, and the tags stay empty because the scan does not fill them.
  EXPECT_FALSE(song->lyric_path);
  EXPECT_FALSE(song->title || song->singer || song->album);
}

TEST(AudioScan, EntryJsonKeepsItsKeysInOrder) {
  temp_tree t;
  t.file("m/a.mp3", "12345");
  t.file("m/a.lrc", "[00:01]x");
  // The time is replied in whole milliseconds with the rest cut off: 1700000000 seconds and
  // 987654321 nanoseconds give 1700000000987.
  t.set_mtime("m/a.mp3", 1'700'000'000, 987'654'321);
  auto scan = reply_json(scan_audio_directory(t.path("m")));
  ASSERT_TRUE(scan.ok());
  // The lyric is given as byte numbers and not as text: 91 is the opening bracket and 120 the
  // final x. Tags that are not known are null and keep their keys.
  json expected = json::parse(
      R"({"directory":")" + t.path("m") + R"(","entries":[{"path":")" + t.path("m/a.mp3") +
      R"(","fileName":"a.mp3","fileSize":5,)" + R"("modifiedAt":1700000000987,"fileFormat":"mp3","lyricPath":")" +
      t.path("m/a.lrc") + R"(","lyricBytes":[91,48,48,58,48,49,93,120],"title":null,"singer":null,"album":null}]})");
  // Compared as text, because ordered_json keeps keys in the order they were read, so a moved key
  // shows.
  EXPECT_EQ(scan->dump(), expected.dump());
}

TEST(AudioScan, DirectoryTextIsRepliedUnchangedAndJoinedWithSlash) {
  temp_tree t;
  t.file("m/a.mp3");
  // A slash is added only if the text does not already end in one. So "m/" gives "m/a.mp3", "m//"
  // keeps both slashes, and "m/." gives "m/./a.mp3"; the path is never tidied.
  struct {
    std::string directory;
    std::string entry;
  } cases[] = {
      {t.path("m"), t.path("m/a.mp3")},
      {t.path("m") + "/", t.path("m/a.mp3")},
      {t.path("m") + "//", t.path("m") + "//a.mp3"},
      {t.path("m") + "/.", t.path("m") + "/./a.mp3"},
  };
  for (const auto& c : cases) {
    auto scan = reply_json(scan_audio_directory(c.directory));
    ASSERT_TRUE(scan.ok()) << c.directory;
    EXPECT_EQ((*scan)["directory"], c.directory);
    ASSERT_EQ((*scan)["entries"].size(), 1u);
    EXPECT_EQ((*scan)["entries"][0]["path"], c.entry);
  }
}

TEST(AudioScan, ScanErrors) {
  temp_tree t;
  t.file("file.mp3");
  t.link("broken", "nothing");
  // In the last case a zero byte follows the root. Cut off there, as a C string would be, the text
  // would name a folder that exists, so the scan must take it as a whole and report it missing.
  struct {
    std::string directory;
    std::string text;
  } cases[] = {
      {t.path("file.mp3"), "请选择文件夹"},
      {t.path("missing"), "目录不存在"},
      {"", "目录不存在"},
      {t.path("broken"), "目录不存在"},
      {t.root() + std::string("\0/x", 3), "目录不存在"},
  };
  for (const auto& c : cases) {
    auto scan = reply_json(scan_audio_directory(c.directory));
    ASSERT_FALSE(scan.ok()) << c.directory;
    EXPECT_EQ(scan.error_text(), c.text) << c.directory;
  }
}

TEST(AudioScan, EmptyFoldersGiveNoEntries) {
  temp_tree t;
  t.dir("m/a/b");
  t.file("m/a/notes.txt");
  auto scanned = scan_audio_entries(t.path("m"));
  ASSERT_TRUE(scanned.ok());
  EXPECT_TRUE(scanned->empty());
  auto json_scan = reply_json(scan_audio_directory(t.path("m")));
  // No entries must give an empty array and not null or a missing key.
  EXPECT_EQ((*json_scan)["entries"], json::array());
}

TEST(AudioScan, UnlistableStartFolderGivesTheSystemText) {
  temp_tree t;
  t.file("m/a.mp3");
  ::chmod(t.path("m").c_str(), 0311);  // can be entered, not listed
  // Built before the switch, so the code run without privileges only uses a finished string.
  std::string m = t.path("m");
  EXPECT_TRUE(orvale::testing::as_unprivileged([&] {
    auto scan = reply_json(scan_audio_directory(m));
    return !scan.ok() && scan.error_text() == "Permission denied (os error 13)";
  }));
}

TEST(AudioScan, SidecarLyricPrecedence) {
  temp_tree t;
  // Extensions are tried in the order lrc, txt, krc, whatever order the files were created in. The
  // row with a.LRC relies on a file system that tells case apart.
  struct {
    std::vector<std::string> lyric_files;  // beside a.mp3
    std::vector<std::string> lyric_dirs;
    const char* expected;  // name of the lyric found, or nullptr
  } cases[] = {
      {{"a.lrc", "a.txt", "a.krc"}, {}, "a.lrc"},
      {{"a.txt", "a.krc"}, {}, "a.txt"},
      {{"a.krc"}, {}, "a.krc"},
      {{"a.txt"}, {"a.lrc"}, "a.txt"},  // a folder named like a lyric is passed over
      {{}, {"a.lrc", "a.txt", "a.krc"}, nullptr},
      {{"a.LRC"}, {}, nullptr},      // candidates are built in lower case
      {{"a.mp3.lrc"}, {}, nullptr},  // the stem, not the name
      {{}, {}, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A folder for each case, so files left by one cannot be found by the next.
    std::string dir = "case" + std::to_string(n++);
    std::string audio = t.file(dir + "/a.mp3");
    // Each lyric contains its own name, so the byte comparison below proves which file was read
    // and not just which path was reported.
    for (const auto& f : c.lyric_files) t.file(dir + "/" + f, f);
    for (const auto& d : c.lyric_dirs) t.dir(dir + "/" + d);
    auto found = find_sidecar_lyric(audio);
    if (!c.expected) {
      EXPECT_FALSE(found) << dir;
      continue;
    }
    ASSERT_TRUE(found) << dir;
    EXPECT_EQ(found->path, t.path(dir + "/" + c.expected));
    EXPECT_EQ(found->bytes, bytes_of(c.expected));
  }
}

// Only the last extension is taken off: a.b.mp3 looks for a.b.lrc, and a.lrc belongs to another
// song.
TEST(AudioScan, SidecarUsesTheFullStem) {
  temp_tree t;
  std::string audio = t.file("a.b.mp3");
  t.file("a.b.lrc", "x");
  t.file("a.lrc", "y");
  auto found = find_sidecar_lyric(audio);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, t.path("a.b.lrc"));
}

// The cap is inclusive: a lyric of exactly max_lyric_bytes is read, and one byte more leaves only
// its path. An empty lyric is read too and gives an empty list, which must stay different from
// "not read".
TEST(AudioScan, LyricSizeCap) {
  temp_tree t;
  t.sized_file("exact/a.mp3", 1);
  t.sized_file("exact/a.lrc", max_lyric_bytes);
  t.sized_file("over/a.mp3", 1);
  t.sized_file("over/a.lrc", max_lyric_bytes + 1);
  t.sized_file("over/a.txt", 10);  // a too-large lrc still wins: it gives its path
  t.file("empty/a.mp3");
  t.file("empty/a.lrc");
  auto scanned = scan_audio_entries(t.root());
  ASSERT_TRUE(scanned.ok());
  ASSERT_EQ(scanned->size(), 3u);
  const auto* exact = find(*scanned, t.path("exact/a.mp3"));
  ASSERT_TRUE(exact && exact->lyric_bytes);
  EXPECT_EQ(exact->lyric_bytes->size(), max_lyric_bytes);
  const auto* over = find(*scanned, t.path("over/a.mp3"));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->lyric_path, t.path("over/a.lrc"));
  EXPECT_FALSE(over->lyric_bytes);
  const auto* empty = find(*scanned, t.path("empty/a.mp3"));
  ASSERT_TRUE(empty && empty->lyric_bytes);
  EXPECT_TRUE(empty->lyric_bytes->empty());
  std::string over_text, empty_text;
  append_json(over_text, *over);
  append_json(empty_text, *empty);
  // The same difference in JSON: null for a lyric that was found but not read, an empty array for
  // one that was read and is empty.
  EXPECT_EQ(json::parse(over_text)["lyricBytes"], nullptr);
  EXPECT_EQ(json::parse(empty_text)["lyricBytes"], json::array());
}

// Such a file still ends the search and gives its path, unlike a folder, which is passed over for
// the next extension.
TEST(AudioScan, LyricThatIsNoRegularFileKeepsItsPathWithoutBytes) {
  temp_tree t;
  std::string audio = t.file("pipe.mp3");
  ASSERT_EQ(::mkfifo(t.path("pipe.lrc").c_str(), 0644), 0);  // reading it would wait forever
  std::string zero = t.file("zero.mp3");
  // A check of the size alone would let this through, so the kind of file has to be looked at
  // before reading.
  t.link("zero.lrc", "/dev/zero");  // endless, though its size reads 0
  auto fifo = find_sidecar_lyric(audio);
  ASSERT_TRUE(fifo);
  EXPECT_EQ(fifo->path, t.path("pipe.lrc"));
  EXPECT_FALSE(fifo->bytes);
  auto dev = find_sidecar_lyric(zero);
  ASSERT_TRUE(dev);
  EXPECT_FALSE(dev->bytes);
}

// A lyric that exists but may not be opened is still reported by path, so a caller can tell it
// from a song without one.
TEST(AudioScan, UnreadableLyricKeepsItsPath) {
  temp_tree t;
  std::string audio = t.file("a.mp3");
  t.file("a.lrc", "secret");
  ::chmod(t.path("a.lrc").c_str(), 0);
  std::string lrc = t.path("a.lrc");
  EXPECT_TRUE(orvale::testing::as_unprivileged([&] {
    auto found = find_sidecar_lyric(audio);
    return found && found->path == lrc && !found->bytes;
  }));
}

// All four give the same empty result, the empty path included; the caller learns nothing about
// the reason.
TEST(AudioScan, ReadLyricFileRefusesMissingAndFolders) {
  temp_tree t;
  t.dir("d.lrc");
  t.link("broken.lrc", "nothing");
  EXPECT_FALSE(read_lyric_file(t.path("d.lrc")));
  EXPECT_FALSE(read_lyric_file(t.path("none.lrc")));
  EXPECT_FALSE(read_lyric_file(t.path("broken.lrc")));
  EXPECT_FALSE(read_lyric_file(""));
}

TEST(AudioScan, ModifiedBefore1970IsZero) {
  temp_tree t;
  t.file("m/old.mp3");
  // One year before 1970. The field is unsigned, so the negative time has to be raised to 0 and
  // not wrapped into a huge number.
  t.set_mtime("m/old.mp3", -86400 * 365);
  auto scanned = scan_audio_entries(t.path("m"));
  ASSERT_TRUE(scanned.ok());
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ((*scanned)[0].modified_at, 0u);
}

TEST(AudioScan, NamesThatAreNotUtf8) {
  temp_tree t;
  t.file("m/bad\xFFname.mp3");
  t.file("m/bad\xFFname.lrc", "x");  // the stem is not text: no lookup at all
  t.file("m/ok.\xFEmp3");            // not an audio file: the extension is not text
  t.file("m/d\xFF/in.mp3");
  t.file("m/d\xFF/in.lrc", "lyric");  // a folder that is not text still has lookups
  auto scanned = scan_audio_entries(t.path("m"));
  ASSERT_TRUE(scanned.ok());
  ASSERT_EQ(scanned->size(), 2u);
  // U+FFFD in UTF-8, which takes the place of each bad byte in the replied text.
  const std::string fffd = "\xEF\xBF\xBD";
  const auto* bad = find(*scanned, t.path("m/bad" + fffd + "name.mp3"));
  ASSERT_TRUE(bad);
  // With a name that is not UTF-8, file_name falls back to the text of the whole path; the
  // extension is still readable by itself.
  EXPECT_EQ(bad->file_name, bad->path);
  EXPECT_EQ(bad->file_format, "mp3");
  EXPECT_FALSE(bad->lyric_path);
  const auto* in = find(*scanned, t.path("m/d" + fffd + "/in.mp3"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->file_name, "in.mp3");
  // The path is shown with the replacement character, yet the bytes were read, so the lookup used
  // the real folder name and not the shown text.
  EXPECT_EQ(in->lyric_path, t.path("m/d" + fffd + "/in.lrc"));
  EXPECT_EQ(in->lyric_bytes, bytes_of("lyric"));
  std::string text;
  append_json(text, *scanned);
  EXPECT_NO_THROW(json::parse(text));  // every text is valid UTF-8 for the page
}

TEST(AudioScan, SortsByPathBytes) {
  temp_tree t;
  for (const char* name : {"a.mp3", "B.mp3", "a b.mp3", "a/x.mp3", "雾.mp3", "0.mp3", "_.mp3", "Z/z.mp3"})
    t.file(std::string("m/") + name);
  auto scanned = scan_audio_entries(t.path("m"));
  ASSERT_TRUE(scanned.ok());
  std::vector<std::string> expected;
  // The order follows byte values: digits, capitals, underscore, small letters, then Chinese.
  // Below the common "a", the blank (0x20) comes before the dot (0x2E), and the dot before the
  // slash (0x2F), so a.mp3 stands ahead of the contents of folder a.
  for (const char* name : {"0.mp3", "B.mp3", "Z/z.mp3", "_.mp3", "a b.mp3", "a.mp3", "a/x.mp3", "雾.mp3"})
    expected.push_back(t.path(std::string("m/") + name));
  EXPECT_EQ(paths_of(*scanned), expected);
}

// The file sizes serve as marks here: both "b" entries must keep their order, 1 before 2, as the
// path alone cannot decide between them.
TEST(AudioScan, SortIsStableForEqualPaths) {
  std::vector<local_audio_entry> list(3);
  list[0].path = "b";
  list[0].file_size = 1;
  list[1].path = "a";
  list[2].path = "b";
  list[2].file_size = 2;
  sort_audio_entries(list);
  EXPECT_EQ(list[0].path, "a");
  EXPECT_EQ(list[1].file_size, 1u);
  EXPECT_EQ(list[2].file_size, 2u);
}

// A link is refused only if it leads to a folder already open on the same branch. So m/again is
// not entered, while l1 and l2 both list the folder other, which a list of all visited folders
// would prevent. sub/up leads to the root: m is skipped there as an ancestor, but other is listed
// once more.
TEST(AudioScan, LinkCycleEndsAndTwoLinksListTheFolderTwice) {
  temp_tree t;
  t.file("m/a.mp3");
  t.link("m/again", ".");
  t.link("m/sub/up", "../..");
  t.file("other/o.flac");
  t.link("m/l1", t.path("other"));
  t.link("m/l2", t.path("other"));
  t.link("m/song-link.mp3", t.path("other/o.flac"));
  auto scanned = scan_audio_entries(t.path("m"));
  ASSERT_TRUE(scanned.ok());
  EXPECT_EQ(paths_of(*scanned), (std::vector<std::string>{
                                    t.path("m/a.mp3"),
                                    t.path("m/l1/o.flac"),
                                    t.path("m/l2/o.flac"),
                                    t.path("m/song-link.mp3"),
                                    t.path("m/sub/up/other/o.flac"),
                                }));
}

// The root has no last name, so the path text stands in for it and the format is empty. The size
// comes from the given metadata.
TEST(AudioScan, BuildEntryWithoutFinalNameUsesThePathText) {
  fs::metadata meta;
  meta.size = 7;
  auto entry = build_audio_entry("/", meta);
  EXPECT_EQ(entry.file_name, "/");
  EXPECT_EQ(entry.file_format, "");
  EXPECT_EQ(entry.file_size, 7u);
}

// Each test lays out songs and lyrics below the root of t and then asks which lyric a song got.
// The folder names matter, as the lookup treats lyrics and songs specially.
class WorkspaceLyrics : public ::testing::Test {
 protected:
  // The collecting function appends to out in the order of its walk, so the list is sorted here.
  // The first argument is the workspace root, the second the folder where the walk starts; here
  // they are the same.
  std::vector<local_audio_entry> collect() {
    std::vector<local_audio_entry> out;
    auto r = collect_workspace_audio_entries(t.root(), t.root(), out);
    EXPECT_TRUE(r.ok());
    sort_audio_entries(out);
    return out;
  }
  // A missing entry fails the test by itself, so a caller expecting no lyric cannot pass just
  // because the song was not found.
  std::optional<std::string> lyric_of(const std::vector<local_audio_entry>& entries, const std::string& rel) {
    const auto* e = find(entries, t.path(rel));
    EXPECT_TRUE(e) << rel;
    return e ? e->lyric_path : std::nullopt;
  }
  temp_tree t;
};

// The files are added from the weakest place to the strongest, and each new one takes over from
// the last. The place counts before the extension: a krc directly in lyrics beats an lrc in its
// sub-folder, and a txt beside the song beats both.
TEST_F(WorkspaceLyrics, LookupOrderSidecarThenLyricsThenSongSubFolders) {
  t.file("songs/live/tour/track.mp3");
  t.file("lyrics/live/tour/track.lrc", "deep");
  auto entries = collect();
  EXPECT_EQ(lyric_of(entries, "songs/live/tour/track.mp3"), t.path("lyrics/live/tour/track.lrc"));

  t.file("lyrics/track.krc", "flat");
  entries = collect();
  EXPECT_EQ(lyric_of(entries, "songs/live/tour/track.mp3"), t.path("lyrics/track.krc"));

  t.file("songs/live/tour/track.txt", "beside");
  entries = collect();
  EXPECT_EQ(lyric_of(entries, "songs/live/tour/track.mp3"), t.path("songs/live/tour/track.txt"));
  EXPECT_EQ(find(entries, t.path("songs/live/tour/track.mp3"))->lyric_bytes, bytes_of("beside"));
}

// Songs and songs must be two folders, so the file system has to tell case apart. Under Songs,
// a.mp3 does not get lyrics/x/a.lrc, although c.mp3 under songs gets its counterpart.
TEST_F(WorkspaceLyrics, SongSubFolderLookupNeedsTheExactFolderName) {
  t.file("Songs/x/a.mp3");
  t.file("lyrics/x/a.lrc");
  t.file("Songs/x/b.mp3");
  t.file("lyrics/b.txt");
  t.file("songs/x/c.mp3");
  t.file("lyrics/x/c.lrc");
  auto entries = collect();
  EXPECT_EQ(lyric_of(entries, "Songs/x/a.mp3"), std::nullopt);
  EXPECT_EQ(lyric_of(entries, "Songs/x/b.mp3"), t.path("lyrics/b.txt"));  // the lyrics folder applies
  EXPECT_EQ(lyric_of(entries, "songs/x/c.mp3"), t.path("lyrics/x/c.lrc"));
}

TEST_F(WorkspaceLyrics, WithoutALyricsFolderOnlyTheSidecarRuns) {
  t.file("songs/a.mp3");
  t.file("lyrics");  // a file, not a folder
  t.file("elsewhere/x.mp3");
  t.file("elsewhere/x.lrc");
  auto entries = collect();
  EXPECT_EQ(lyric_of(entries, "songs/a.mp3"), std::nullopt);
  EXPECT_EQ(lyric_of(entries, "elsewhere/x.mp3"), t.path("elsewhere/x.lrc"));
}

// The reported path goes through the link, as lyrics/a.lrc, and is not resolved to the store
// folder.
TEST_F(WorkspaceLyrics, LyricsFolderReachedThroughALinkCounts) {
  t.file("store/a.lrc", "linked");
  t.link("lyrics", t.path("store"));
  t.file("songs/a.mp3");
  auto entries = collect();
  EXPECT_EQ(lyric_of(entries, "songs/a.mp3"), t.path("lyrics/a.lrc"));
}

// The walk has no folders reserved for other uses: audio below lyrics or artists is listed like
// any other.
TEST_F(WorkspaceLyrics, AudioFilesInTheLyricsFolderAreEntriesToo) {
  t.file("lyrics/odd.mp3");
  t.file("lyrics/odd.lrc");
  t.file("artists/intro.wav");
  auto entries = collect();
  EXPECT_EQ(paths_of(entries), (std::vector<std::string>{t.path("artists/intro.wav"), t.path("lyrics/odd.mp3")}));
  EXPECT_EQ(lyric_of(entries, "lyrics/odd.mp3"), t.path("lyrics/odd.lrc"));
}

// The sub-folder is worked out from the workspace root and not from the start of the walk.
// Starting in songs, the file must still count as songs/x/a.mp3 for lyrics/x to be tried.
TEST_F(WorkspaceLyrics, WalkStartingBelowTheRootKeepsItsPlaceUnderSongs) {
  t.file("songs/x/a.mp3");
  t.file("lyrics/x/a.lrc", "sub");
  std::vector<local_audio_entry> out;
  ASSERT_TRUE(collect_workspace_audio_entries(t.root(), t.path("songs"), out).ok());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].lyric_path, t.path("lyrics/x/a.lrc"));
}

// Lyrics have to be looked up by name and not picked from a folder listing, which fails here. The
// walk itself meets the same closed folders and must go on; only a start folder that cannot be
// listed is an error.
TEST_F(WorkspaceLyrics, LyricsFolderThatCannotBeListedIsStillLookedInto) {
  t.file("songs/a.mp3");
  t.file("lyrics/a.lrc", "found");
  t.file("songs/x/b.mp3");
  t.file("lyrics/x/b.txt", "deep");
  ::chmod(t.path("lyrics/a.lrc").c_str(), 0644);
  ::chmod(t.path("lyrics/x").c_str(), 0311);  // names can be looked up, not listed
  ::chmod(t.path("lyrics").c_str(), 0311);
  std::string root = t.root();
  EXPECT_TRUE(orvale::testing::as_unprivileged([&] {
    std::vector<local_audio_entry> out;
    if (!collect_workspace_audio_entries(root, root, out).ok() || out.size() != 2) return false;
    sort_audio_entries(out);
    // After sorting, songs/a.mp3 comes first and songs/x/b.mp3 second, which fixes the two
    // positions.
    return out[0].lyric_path == root + "/lyrics/a.lrc" && out[0].lyric_bytes &&
           out[1].lyric_path == root + "/lyrics/x/b.txt";
  }));
}

// The command keeps records of its own during the walk and writes the reply from them; the list
// road (scan_audio_entries, then audio_directory_scan_text), which the folder picker uses, must
// give the same bytes, on a tree with every kind of name and link the walk treats specially.
class ScanReplyMatchesTheListRoad : public ::testing::Test {
 protected:
  // Builds one tree that holds all special cases together, so a single comparison of the two
  // replies covers them. A new rule in the walk or the lyric lookup should get its files here.
  void SetUp() override {
    // Names needing every JSON escape: each control byte, the quote and the backslash.
    for (int b = 1; b < 0x20; ++b) t.file("m/esc/" + std::string("c") + static_cast<char>(b) + ".mp3", "x");
    t.file("m/esc/q\"uote.mp3");
    t.file("m/esc/back\\slash.flac");
    // The length is given because the text holds control bytes. In the reply these appear as
    // numbers, not as escapes.
    t.file("m/esc/back\\slash.lrc", std::string("\"\\\n\x01\x7f", 5));
    t.file("m/esc/del\x7f.wav");
    // Unicode names and names that are not UTF-8 (lone byte, overlong, cut short, surrogate).
    t.file("m/雾/歌曲 一.mp3", "abc");
    t.file("m/雾/歌曲 一.lrc", "[00:00.00]一");
    t.file("m/emoji 🎵.ogg");
    // A road that sorts by the raw bytes on disk puts this pair the other way round from one that
    // sorts by the replied text.
    t.file("m/emoji \xFF.ogg");  // sorts before the emoji once read as text (U+FFFD), after it as bytes
    t.file("m/bad\xFF.mp3");
    t.file("m/bad\xFF.lrc", "x");
    t.file("m/over\xC0\x80long.mp3");
    t.file("m/cut\xE6\x97.m4a");
    t.file("m/sur\xED\xA0\x80.aac");
    t.file("m/d\xFE/in.mp3");
    t.file("m/d\xFE/in.txt", "lyric");
    // Case of extensions: audio matched without case, lyric names as written.
    t.file("m/case/A.MP3");
    t.file("m/case/A.LRC", "upper");
    t.file("m/case/b.Flac");
    t.file("m/case/b.krc", "k");
    t.file("m/case/c.mp3.bak");
    t.file("m/case/.mp3");
    t.file("m/case/dot.");
    // Lyrics: precedence, every byte value, empty, over the cap, a folder named like one.
    t.file("m/ly/p.mp3");
    t.file("m/ly/p.txt", "t");
    t.file("m/ly/p.krc", "k");
    std::string all;
    // Every value from 0 to 255 once, so each number a lyric byte can be written as occurs in the
    // reply.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    t.file("m/ly/all.mp3");
    t.file("m/ly/all.lrc", all);
    t.file("m/ly/empty.mp3");
    t.file("m/ly/empty.lrc");
    t.file("m/ly/big.mp3");
    t.sized_file("m/ly/big.lrc", max_lyric_bytes + 1);
    t.file("m/ly/f.mp3");
    t.dir("m/ly/f.lrc");
    t.file("m/ly/f.txt", "after the folder");
    t.file("m/ly/a.b.mp3");
    t.file("m/ly/a.b.lrc", "full stem");
    // One nanosecond short of the next second: cut to milliseconds this ends in 999, while
    // rounding would move it into the next second.
    t.set_mtime("m/ly/p.mp3", 1'700'000'000, 999'999'999);
    // One second before 1970, which both roads have to reply as 0.
    t.set_mtime("m/ly/f.mp3", -1);
    // Links: to a file, to a lyric, dangling, to a folder twice, back up the branch.
    t.file("other/o.flac", "o");
    t.file("other/o.lrc", "ol");
    t.link("m/links/to-file.mp3", t.path("other/o.flac"));
    t.link("m/links/to-file.lrc", t.path("other/o.lrc"));
    t.link("m/links/dangling.mp3", t.path("nowhere.mp3"));
    t.link("m/links/l1", t.path("other"));
    t.link("m/links/l2", t.path("other"));
    // Leads to the root of the tree, from where other is reached a further time while m is already
    // open on the branch.
    t.link("m/links/up", "../..");
    t.link("m/links/self", ".");
    // A folder that cannot be listed (for an unprivileged scan) and one deeper than the walk
    // keeps open.
    t.file("m/locked/hidden.mp3");
    std::string deep = "m/deep";
    // Eight levels more than walk_open_folders, with a song on each, so a level lost when the walk
    // gives up an open folder would be missing from the list.
    for (std::size_t i = 0; i < fs::walk_open_folders + 8; ++i) {
      deep += "/d" + std::to_string(i);
      t.file(deep + "/t" + std::to_string(i) + ".mp3");
    }
    // At the very bottom, to show that the lyric lookup still works below the limit.
    t.file(deep + "/t.lrc", "deep");
    t.file(deep + "/t.mp3");
    ::chmod(t.path("m/locked").c_str(), 0311);
  }

  // Both roads' texts for `directory`, or the first difference.
  static ::testing::AssertionResult same_reply(const std::string& directory, std::size_t at_least = 40) {
    // The tree is scanned twice, once by each road, so it must not change between these two calls.
    auto command = scan_audio_directory(directory);
    auto listed = scan_audio_entries(directory);
    if (!command.ok() || !listed.ok())
      return ::testing::AssertionFailure() << "failed: " << (command.ok() ? listed.error_text() : command.error_text());
    const std::string expected = audio_directory_scan_text(directory, *listed);
    if (command->json != expected) {
      // Stops at the first unequal byte, or at the end of the shorter text if one is the beginning
      // of the other. The message then shows 120 bytes, starting up to 40 before that place.
      std::size_t at = 0;
      while (at < expected.size() && at < command->json.size() && expected[at] == command->json[at]) ++at;
      return ::testing::AssertionFailure()
             << directory << " differs at byte " << at << ": " << command->json.substr(at > 40 ? at - 40 : 0, 120);
    }
    // The escapes are the JSON library's own: reading the text and writing it again changes nothing.
    if (json::parse(command->json).dump() != command->json)
      return ::testing::AssertionFailure() << directory << ": escapes differ from the JSON library's";
    // Two roads that both found nothing would agree as well. The minimum makes sure that the
    // comparison had real entries to work on.
    if (listed->size() < at_least) return ::testing::AssertionFailure() << "only " << listed->size() << " entries";
    return ::testing::AssertionSuccess();
  }

  temp_tree t;
};

TEST_F(ScanReplyMatchesTheListRoad, ForEveryDirectoryText) {
  // The spelling of the directory goes into every path, so the added slash is compared in each
  // form. The last one starts at a link, and the walk then begins at the root of the tree.
  for (const std::string& directory :
       {t.path("m"), t.path("m") + "/", t.path("m") + "//", t.path("m") + "/.", t.path("m/links/up")})
    EXPECT_TRUE(same_reply(directory));
}

TEST_F(ScanReplyMatchesTheListRoad, WhenAFolderCannotBeListed) {
  const std::string m = t.path("m");
  // The closed folder below m must be left out by both roads alike and not turn into an error.
  // Only a yes or no is passed on, so the message with the difference is lost here.
  EXPECT_TRUE(orvale::testing::as_unprivileged([&] { return static_cast<bool>(same_reply(m)); }));
}

TEST_F(ScanReplyMatchesTheListRoad, WithADirectoryTextThatNeedsEscapes) {
  // The text arrives as JSON, so it is UTF-8; what lies below it need not be.
  t.file("q\"\\\x01 雾/a.mp3");
  t.file("q\"\\\x01 雾/\xFF/b.mp3");
  // This small tree has two songs, so the usual minimum of 40 is lowered.
  EXPECT_TRUE(same_reply(t.path("q\"\\\x01 雾"), 2));
}

}  // namespace
}  // namespace orvale::commands
