// The playing song's cache file through orvale-invoke: where the environment puts it, its name
// and bytes, and the failures. The cache folder is a temporary folder of the test's.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "invoke.hpp"
#include "platform.hpp"

namespace orvale::blackbox {
namespace {

namespace fs = std::filesystem;
using orvale::testing::windows_build;

// The variable that names the cache folder on this platform.
const char* const cache_variable = windows_build ? "LOCALAPPDATA" : "XDG_CACHE_HOME";

// Each test runs cache_playing_audio with the cache folder's environment variable under its
// control, so nothing lands in the user's real cache. `cache` builds the call, and `expect_cached`
// takes the replied path apart and reads the file back from disk.
class PlayingCache : public temp_folder_test {
 protected:
  // The conversion to unsigned bytes keeps values from 128 up positive: byte 0xFF is sent as 255,
  // and "a" as `[97]`.
  static std::string bytes_json(std::string_view content) {
    std::string out;
    json::append_byte_array(out, std::vector<std::uint8_t>(content.begin(), content.end()));
    return out;
  }
  // The environment is given in full by the caller; `std::nullopt` stands for a variable that is
  // not set, unlike an empty text.
  invoke_result cache(std::string_view file_name, std::string_view content,
                      std::map<std::string, std::optional<std::string>> env) {
    invoke_options options;
    options.env = std::move(env);
    return invoke("cache_playing_audio",
                  R"({"fileName":)" + json::quote(file_name) + R"(,"bytes":)" + bytes_json(content) + "}", options);
  }
  // For tests that don't care about the lookup: the variable names `cache` below the test's
  // folder, which need not exist beforehand.
  invoke_result cache(std::string_view file_name, std::string_view content = "data") {
    return cache(file_name, content, {{cache_variable, dir.text() + with_separators("/cache")}});
  }
  // Checks that `r` replied a file `<cache>/orvale/playing/<pid>/1-<name>` holding `content`.
  void expect_cached(const invoke_result& r, const fs::path& cache, const std::string& name, std::string_view content) {
    ASSERT_TRUE(r.ok()) << r.out;
    const fs::path file = fs_path(r.value().get<std::string>());
    // Two steps up drop the file name and the process folder.
    EXPECT_EQ(file.parent_path().parent_path(), cache / "orvale" / "playing") << r.out;
    const std::string pid = text_of(file.parent_path().filename());
    // Checked by itself because the digit search below also finds nothing wrong with an empty
    // text.
    EXPECT_FALSE(pid.empty());
    EXPECT_EQ(pid.find_first_not_of("0123456789"), std::string::npos) << pid;
    // The number starts afresh in each run of the command, so it is 1 even when a test calls it
    // several times.
    EXPECT_EQ(text_of(file.filename()), "1-" + name);
    EXPECT_EQ(dir.read(file), content);
  }
};

// Cleaning counts characters, not bytes: "示例 歌曲" is five characters, the space included, and
// becomes five underscores, with the extension kept. In the second name no ".." survives that
// could lead out of the folder. All 256 byte values, zero among them, must come back unchanged,
// and no bytes at all still make a file.
TEST_F(PlayingCache, TheBytesLandInTheProcesssFolderUnderTheCleanedName) {
  std::string content;
  for (int i = 0; i < 256; ++i) content.push_back(static_cast<char>(i));
  expect_cached(cache("示例 歌曲.flac", content), dir / "cache", "_____.flac", content);
  expect_cached(cache("../.x", ""), dir / "cache", "_.x", "");
}

// Windows looks at LOCALAPPDATA alone; elsewhere XDG_CACHE_HOME comes first and HOME is the
// fallback, with `.cache` added below it.
TEST_F(PlayingCache, TheCacheFolderComesFromTheEnvironment) {
  if (windows_build) {
    auto r = cache("a.mp3", "a", {{"LOCALAPPDATA", std::nullopt}});
    EXPECT_EQ(r.error(), "no cache folder: LOCALAPPDATA is not an absolute path");
    r = cache("a.mp3", "a", {{"LOCALAPPDATA", "relative\\local"}});
    EXPECT_EQ(r.error(), "no cache folder: LOCALAPPDATA is not an absolute path");
    return;
  }
  const std::string home = dir.text() + "/home";
  // A cache folder that is no absolute path is passed over for the home folder's.
  for (std::optional<std::string> xdg :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/cache")}) {
    // Unset, empty and relative all lead to the same place, so an unusable first choice is no
    // error while HOME is absolute.
    expect_cached(cache("a.mp3", "a", {{"XDG_CACHE_HOME", xdg}, {"HOME", home}}), dir / "home" / ".cache", "a.mp3",
                  "a");
  }
  const char* no_folder = "no cache folder: neither XDG_CACHE_HOME nor HOME is an absolute path";
  // Here the fallback fails as well, once by being unset and once by being relative.
  EXPECT_EQ(cache("a.mp3", "a", {{"XDG_CACHE_HOME", "rel"}, {"HOME", std::nullopt}}).error(), no_folder);
  EXPECT_EQ(cache("a.mp3", "a", {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", "home"}}).error(), no_folder);
  EXPECT_FALSE(fs::exists(dir / "rel"));
}

// A file takes the name the cache folder needs. The expected numbers are the systems' own: 20 is
// ENOTDIR on Linux, 183 is ERROR_ALREADY_EXISTS on Windows.
TEST_F(PlayingCache, ACacheFolderThatIsAFileGivesTheSystemsText) {
  auto file = dir.write("cache", "keep");
  // Linux: below a file no folder can be made; Windows: the folders' creation goes up to the
  // file, which already exists.
  EXPECT_EQ(cache("a.mp3").error(), os_error_text(windows_build ? 183 : 20));
  EXPECT_EQ(dir.read(file), "keep");
}

// The arguments are written out as JSON because `cache` can't leave out a field or send a number
// above 255. In `[0,256]` the 0 passes, so the error names index 1.
TEST_F(PlayingCache, BadArgumentsTouchNothing) {
  invoke_options options;
  options.env = {{cache_variable, dir.text() + with_separators("/cache")}};
  struct {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({"bytes":[1]})",
       "invalid args `fileName` for command `cache_playing_audio`: command cache_playing_audio missing "
       "required key fileName"},
      {R"({"fileName":"a.mp3"})",
       "invalid args `bytes` for command `cache_playing_audio`: command cache_playing_audio missing "
       "required key bytes"},
      {R"({"fileName":"a.mp3","bytes":[0,256]})",
       "invalid args `bytes` for command `cache_playing_audio`: expected a byte (an integer from 0 to "
       "255) at index 1, found the number 256"},
      {R"({"fileName":null,"bytes":[1]})",
       "invalid args `fileName` for command `cache_playing_audio`: expected a text, found null"},
  };
  for (const auto& c : cases) EXPECT_EQ(invoke("cache_playing_audio", c.args, options).error(), c.error) << c.args;
  // The folder would be made on the way to the file, so its absence shows that the arguments were
  // refused before any disk work.
  EXPECT_FALSE(fs::exists(dir / "cache"));
}

#ifndef _WIN32
// The process folder is what gets checked: with mode 0700 other users can't pass through it,
// whatever the file's own mode.
TEST_F(PlayingCache, TheFileIsThereForItsUserAlone) {
  auto r = cache("a.mp3");
  ASSERT_TRUE(r.ok()) << r.out;
  struct stat info;
  ASSERT_EQ(::stat(fs_path(r.value().get<std::string>()).parent_path().c_str(), &info), 0);
  // The mask drops the file type bits that `st_mode` also holds.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}
#endif

}  // namespace
}  // namespace orvale::blackbox
