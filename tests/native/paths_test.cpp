#include "core/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvale::paths {
namespace {

using opt = std::optional<std::string>;

opt str(std::optional<std::string_view> v) { return v ? opt(std::string(*v)) : std::nullopt; }

struct name_case {
  std::string path;
  opt final_name;
  opt stem;
  opt extension;
};

class NameParts : public ::testing::TestWithParam<name_case> {};

TEST_P(NameParts, FollowPosixComponentRules) {
  const auto& c = GetParam();
  EXPECT_EQ(str(final_name(c.path)), c.final_name) << c.path;
  EXPECT_EQ(str(stem(c.path)), c.stem) << c.path;
  EXPECT_EQ(str(extension(c.path)), c.extension) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameParts,
    ::testing::Values(
        name_case{"/music/song.MP3", "song.MP3", "song", "MP3"},
        name_case{"song.mp3", "song.mp3", "song", "mp3"},
        name_case{"/m/a.b.mp3", "a.b.mp3", "a.b", "mp3"},
        name_case{"/m/.mp3", ".mp3", ".mp3", std::nullopt},     // a leading dot is no extension
        name_case{"/m/song.", "song.", "song", ""},              // empty extension
        name_case{"/m/README", "README", "README", std::nullopt},
        name_case{"/m/.hidden.flac", ".hidden.flac", ".hidden", "flac"},
        name_case{"/m/...", "...", "..", ""},
        name_case{"/m/..", std::nullopt, std::nullopt, std::nullopt},
        name_case{"/m/.", "m", "m", std::nullopt},               // "/." is no component
        name_case{"/m/dir/", "dir", "dir", std::nullopt},        // nor is a trailing "/"
        name_case{"/m/dir//", "dir", "dir", std::nullopt},
        name_case{"/", std::nullopt, std::nullopt, std::nullopt},
        name_case{"", std::nullopt, std::nullopt, std::nullopt},
        name_case{".", std::nullopt, std::nullopt, std::nullopt},
        name_case{"歌曲/雾中邮差.flac", "雾中邮差.flac", "雾中邮差", "flac"}));

TEST(Paths, ParentDropsTheFinalComponent) {
  struct {
    std::string path;
    opt parent;
  } cases[] = {
      {"/music/a.mp3", "/music"}, {"/a.mp3", "/"},      {"a.mp3", ""},         {"rel/a.mp3", "rel"},
      {"/music//a.mp3", "/music"}, {"/music/dir/", "/music"}, {"/", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(str(parent(c.path)), c.parent) << c.path;
}

TEST(Paths, JoinAddsASlashOnlyWhenMissing) {
  EXPECT_EQ(join("/music", "a.mp3"), "/music/a.mp3");
  EXPECT_EQ(join("/music/", "a.mp3"), "/music/a.mp3");  // the folder text is not rewritten
  EXPECT_EQ(join("/music//", "a.mp3"), "/music//a.mp3");
  EXPECT_EQ(join("/", "a.mp3"), "/a.mp3");
  EXPECT_EQ(join("rel", "a.mp3"), "rel/a.mp3");
  EXPECT_EQ(join("", "a.mp3"), "a.mp3");  // never turns a relative name into a root path
  EXPECT_EQ(join("C:\\Music", "a.mp3"), "C:\\Music/a.mp3");  // a backslash is an ordinary byte here
}

TEST(Paths, TextReplacesInvalidUtf8WithReplacementCharacter) {
  EXPECT_EQ(to_text("/m/ok.mp3"), "/m/ok.mp3");
  EXPECT_EQ(to_text("/m/\xFF.mp3"), "/m/\xEF\xBF\xBD.mp3");
  EXPECT_EQ(to_text("/m/\xC3.mp3"), "/m/\xEF\xBF\xBD.mp3");  // truncated sequence
  EXPECT_EQ(to_text("/m/\xED\xA0\x80.mp3"),                 // an encoded surrogate: one per byte
            "/m/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.mp3");
  EXPECT_EQ(to_text("/m/雾.mp3"), "/m/雾.mp3");
}

TEST(Paths, NulIsDetected) {
  EXPECT_TRUE(has_nul(std::string("/m/a\0b", 6)));
  EXPECT_FALSE(has_nul("/m/ab"));
}

}  // namespace
}  // namespace orvale::paths
