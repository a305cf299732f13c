/*
 * Checks the path functions on literal texts; the paths need not exist. Each table row holds the
 * Linux result and, where it differs, the Windows one, and windows_build picks between them when
 * the tests are compiled. The name functions, join and resolve are driven by tables, while
 * separators, invalid UTF-8 and NUL bytes are checked one by one.
 */
#include "core/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform.hpp"

namespace orvale::paths {
namespace {

using opt = std::optional<std::string>;
using orvale::testing::windows_build;

// Copies the view into an owned string that compares with the fields of parts. An absent value
// stays absent and does not turn into an empty text, a difference the table relies on.
opt str(std::optional<std::string_view> v) { return v ? opt(std::string(*v)) : std::nullopt; }

// An absent field means the path has no such part, an empty one that the part is there without
// text: "song." has the extension "", "README" has none; "song.mp3" has the parent "", "/" has
// none.
struct parts {
  opt final_name;
  opt stem;
  opt extension;
  opt parent;
};

// `windows`: what the Windows rules give where they differ from the Linux ones ("\" separates
// there, and drives, shares, verbatim and device prefixes are never components).
struct name_case {
  std::string path;
  parts linux_parts;
  std::optional<parts> windows = std::nullopt;
};

class NameParts : public ::testing::TestWithParam<name_case> {};

// The extension starts after the last dot of the final name: "a.b.mp3" gives "a.b" and "mp3", and
// "..." gives ".." and an empty extension. A path ending in ".." has no final name but still a
// parent.
TEST_P(NameParts, FollowThePlatformsComponentRules) {
  const auto& c = GetParam();
  // A row without a Windows entry must give the same parts on both platforms, so leaving the entry
  // out is itself an expectation.
  const parts& want = windows_build && c.windows ? *c.windows : c.linux_parts;
  EXPECT_EQ(str(final_name(c.path)), want.final_name) << c.path;
  EXPECT_EQ(str(stem(c.path)), want.stem) << c.path;
  EXPECT_EQ(str(extension(c.path)), want.extension) << c.path;
  EXPECT_EQ(str(parent(c.path)), want.parent) << c.path;
}

// Defined above the table because the rows copy it; it stands for an absent part, unlike "".
const opt none = std::nullopt;

// Rows with two expectations show how far the rules part. "C:\a.mp3" holds no "/", so on Linux all
// of it is one name with the stem "C:\a", while on Windows the parent is the drive's root "C:\".
// For "\\.\COM1" Linux splits at the only dot into "\\" and "\COM1", where Windows finds no name
// at all.
INSTANTIATE_TEST_SUITE_P(
    Table, NameParts,
    ::testing::Values(
        name_case{"/music/song.MP3", {"song.MP3", "song", "MP3", "/music"}},
        name_case{"song.mp3", {"song.mp3", "song", "mp3", ""}},
        name_case{"/m/a.b.mp3", {"a.b.mp3", "a.b", "mp3", "/m"}},
        name_case{"/m/.mp3", {".mp3", ".mp3", none, "/m"}},  // a leading dot is no extension
        name_case{"/m/song.", {"song.", "song", "", "/m"}},  // empty extension
        name_case{"/m/README", {"README", "README", none, "/m"}},
        name_case{"/m/.hidden.flac", {".hidden.flac", ".hidden", "flac", "/m"}},
        name_case{"/m/...", {"...", "..", "", "/m"}}, name_case{"/m/..", {none, none, none, "/m"}},
        name_case{"/m/.", {"m", "m", none, "/"}},          // "/." is no component
        name_case{"/m/dir/", {"dir", "dir", none, "/m"}},  // nor is a trailing "/"
        name_case{"/m/dir//", {"dir", "dir", none, "/m"}}, name_case{"/music//a.mp3", {"a.mp3", "a", "mp3", "/music"}},
        name_case{"/a.mp3", {"a.mp3", "a", "mp3", "/"}}, name_case{"rel/a.mp3", {"a.mp3", "a", "mp3", "rel"}},
        name_case{"./a.mp3", {"a.mp3", "a", "mp3", "."}},  // a leading "." stays in the parent
        name_case{"/", {none, none, none, none}}, name_case{"", {none, none, none, none}},
        name_case{".", {none, none, none, ""}},
        name_case{"歌曲/雾中邮差.flac", {"雾中邮差.flac", "雾中邮差", "flac", "歌曲"}},
        // Windows paths: the backslash is an ordinary byte on Linux.
        name_case{"C:\\Music\\a.mp3",
                  {"C:\\Music\\a.mp3", "C:\\Music\\a", "mp3", ""},
                  parts{"a.mp3", "a", "mp3", "C:\\Music"}},
        name_case{"C:\\Music\\", {"C:\\Music\\", "C:\\Music\\", none, ""}, parts{"Music", "Music", none, "C:\\"}},
        name_case{"C:/Music/./a.mp3", {"a.mp3", "a", "mp3", "C:/Music"}},
        name_case{"C:\\a.mp3", {"C:\\a.mp3", "C:\\a", "mp3", ""}, parts{"a.mp3", "a", "mp3", "C:\\"}},
        name_case{"C:\\", {"C:\\", "C:\\", none, ""}, parts{none, none, none, none}},
        name_case{"C:", {"C:", "C:", none, ""}, parts{none, none, none, none}},
        name_case{"C:/Music/..", {none, none, none, "C:/Music"}},
        name_case{"C:a.mp3", {"C:a.mp3", "C:a", "mp3", ""}, parts{"a.mp3", "a", "mp3", "C:"}},
        name_case{"C:\\\\Music\\\\\\a.mp3",
                  {"C:\\\\Music\\\\\\a.mp3", "C:\\\\Music\\\\\\a", "mp3", ""},
                  parts{"a.mp3", "a", "mp3", "C:\\\\Music"}},
        name_case{"D:\\音乐\\雾中邮差.flac",
                  {"D:\\音乐\\雾中邮差.flac", "D:\\音乐\\雾中邮差", "flac", ""},
                  parts{"雾中邮差.flac", "雾中邮差", "flac", "D:\\音乐"}},
        name_case{"dir\\a.mp3", {"dir\\a.mp3", "dir\\a", "mp3", ""}, parts{"a.mp3", "a", "mp3", "dir"}},
        // A share: server and share name form the prefix.
        name_case{"\\\\server\\share\\歌\\a.flac",
                  {"\\\\server\\share\\歌\\a.flac", "\\\\server\\share\\歌\\a", "flac", ""},
                  parts{"a.flac", "a", "flac", "\\\\server\\share\\歌"}},
        name_case{"//server/share/a.flac",
                  {"a.flac", "a", "flac", "//server/share"},
                  parts{"a.flac", "a", "flac", "//server/share/"}},
        name_case{
            "\\\\server\\share", {"\\\\server\\share", "\\\\server\\share", none, ""}, parts{none, none, none, none}},
        // Verbatim paths: only "\" separates and "." is a component.
        name_case{"\\\\?\\C:\\Music\\.",
                  {"\\\\?\\C:\\Music\\.", "\\\\?\\C:\\Music\\", "", ""},
                  parts{none, none, none, "\\\\?\\C:\\Music"}},
        name_case{
            "\\\\?\\C:\\a/b.mp3", {"b.mp3", "b", "mp3", "\\\\?\\C:\\a"}, parts{"a/b.mp3", "a/b", "mp3", "\\\\?\\C:\\"}},
        name_case{"\\\\?\\UNC\\server\\share\\a.mp3",
                  {"\\\\?\\UNC\\server\\share\\a.mp3", "\\\\?\\UNC\\server\\share\\a", "mp3", ""},
                  parts{"a.mp3", "a", "mp3", "\\\\?\\UNC\\server\\share\\"}},
        // A device name is a prefix, never a file name.
        name_case{"\\\\.\\COM1", {"\\\\.\\COM1", "\\\\", "\\COM1", ""}, parts{none, none, none, none}}));

// What counts as a trailing separator depends on the platform: "C:\Music\" still gets a "/" on
// Linux, where the backslash is part of the name. Windows adds its own backslash even behind
// "D:/Music", without touching the slash already there.
TEST(Paths, JoinAddsTheSeparatorOnlyWhenMissing) {
  struct {
    std::string folder;
    std::string name;
    std::string linux_joined;
    std::optional<std::string> windows_joined = std::nullopt;
  } cases[] = {
      {"/music", "a.mp3", "/music/a.mp3", "/music\\a.mp3"},
      {"/music/", "a.mp3", "/music/a.mp3"},  // the folder text is not rewritten
      {"/music//", "a.mp3", "/music//a.mp3"},
      {"/", "a.mp3", "/a.mp3"},
      {"rel", "a.mp3", "rel/a.mp3", "rel\\a.mp3"},
      {"", "a.mp3", "a.mp3"},  // never turns a relative name into a root path
      {"C:\\Music", "a.mp3", "C:\\Music/a.mp3", "C:\\Music\\a.mp3"},
      {"C:\\Music\\", "a.mp3", "C:\\Music\\/a.mp3", "C:\\Music\\a.mp3"},
      {"D:/Music", "a.mp3", "D:/Music/a.mp3", "D:/Music\\a.mp3"},
      {"C:", "a.mp3", "C:/a.mp3", "C:a.mp3"},  // a bare drive takes no separator
      {"D:\\音乐", "雾中邮差.flac", "D:\\音乐/雾中邮差.flac", "D:\\音乐\\雾中邮差.flac"},
  };
  for (const auto& c : cases) {
    // Rows without a Windows text expect the same result on both platforms, as with a folder that
    // already ends in "/".
    const std::string& want = windows_build && c.windows_joined ? *c.windows_joined : c.linux_joined;
    EXPECT_EQ(join(c.folder, c.name), want) << c.folder << " + " << c.name;
  }
}

// A relative text is joined to the base. On Windows any text with a drive replaces the base, even
// "C:a.png", which has no root. A text with a root but no drive takes the drive of the base:
// "D:\Data\ws" and "\pics\a.png" give "D:\pics\a.png"; the base "ws" has no drive to lend, so the
// text stands alone. Linux sees these as relative names and joins them.
TEST(Paths, ResolveReplacesTheBaseOnlyForAbsoluteTexts) {
  struct {
    std::string base;
    std::string text;
    std::string linux_resolved;
    std::optional<std::string> windows_resolved = std::nullopt;
  } cases[] = {
      {"/ws", "artists/a.png", "/ws/artists/a.png", "/ws\\artists/a.png"},
      {"/ws", "/elsewhere/a.png", "/elsewhere/a.png"},
      {"/ws", "../a.png", "/ws/../a.png", "/ws\\../a.png"},  // nothing is normalised
      {"D:\\Data\\ws", "artists\\a.png", "D:\\Data\\ws/artists\\a.png", "D:\\Data\\ws\\artists\\a.png"},
      {"D:\\Data\\ws", "C:\\pics\\a.png", "D:\\Data\\ws/C:\\pics\\a.png", "C:\\pics\\a.png"},
      {"D:\\Data\\ws", "C:a.png", "D:\\Data\\ws/C:a.png", "C:a.png"},
      {"D:\\Data\\ws", "\\\\server\\share\\a.png", "D:\\Data\\ws/\\\\server\\share\\a.png", "\\\\server\\share\\a.png"},
      {"D:\\Data\\ws", "\\pics\\a.png", "D:\\Data\\ws/\\pics\\a.png", "D:\\pics\\a.png"},  // keeps the drive
      {"ws", "\\pics\\a.png", "ws/\\pics\\a.png", "\\pics\\a.png"},
  };
  for (const auto& c : cases) {
    const std::string& want = windows_build && c.windows_resolved ? *c.windows_resolved : c.linux_resolved;
    EXPECT_EQ(resolve(c.base, c.text), want) << c.base << " + " << c.text;
  }
}

TEST(Paths, NativeSeparatorsAreThePlatformsOwn) {
  // Both kinds of slash are rewritten, on Linux too, although is_separator does not count the
  // backslash there.
  EXPECT_EQ(native_separators("songs\\Disc 1/a.mp3"), windows_build ? "songs\\Disc 1\\a.mp3" : "songs/Disc 1/a.mp3");
  EXPECT_EQ(preferred_separator, windows_build ? '\\' : '/');
  EXPECT_TRUE(is_separator('/'));
  EXPECT_EQ(is_separator('\\'), windows_build);
}

TEST(Paths, TextReplacesInvalidUtf8WithReplacementCharacter) {
  EXPECT_EQ(to_text("/m/ok.mp3"), "/m/ok.mp3");
  // U+FFFD takes three bytes in UTF-8, so the text may grow: one bad byte becomes EF BF BD.
  EXPECT_EQ(to_text("/m/\xFF.mp3"), "/m/\xEF\xBF\xBD.mp3");
  // 0xC3 announces a second byte, but the dot is none; only the 0xC3 is replaced and the dot is
  // kept.
  EXPECT_EQ(to_text("/m/\xC3.mp3"), "/m/\xEF\xBF\xBD.mp3");  // truncated sequence
  EXPECT_EQ(to_text("/m/\xED\xA0\x80.mp3"),                  // an encoded surrogate: one per byte
            "/m/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.mp3");
  EXPECT_EQ(to_text("/m/雾.mp3"), "/m/雾.mp3");
}

TEST(Paths, NulIsDetected) {
  // The length 6 counts the NUL and the "b" behind it; without it the string would end at "/m/a"
  // and hold no NUL.
  EXPECT_TRUE(has_nul(std::string("/m/a\0b", 6)));
  EXPECT_FALSE(has_nul("/m/ab"));
}

}  // namespace
}  // namespace orvale::paths
