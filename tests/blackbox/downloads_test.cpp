// Saving downloads through orvale-invoke into real folders: clean names, the candidate order,
// never replacing what is there, and the save dialog.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "invoke.hpp"
#include "platform.hpp"

namespace orvale::blackbox {
namespace {

namespace fs = std::filesystem;
using orvale::testing::windows_build;

constexpr const char* permission_bits_skip =
    "checks POSIX permission bits; a Windows file takes its access rights from its folder";

class Downloads : public temp_folder_test {
 protected:
  static std::string bytes_json(std::string_view content) {
    std::vector<std::uint8_t> bytes(content.begin(), content.end());
    std::string out;
    json::append_byte_array(out, bytes);
    return out;
  }
  invoke_result save(const std::string& directory, std::string_view file_name, std::string_view content = "data") {
    return invoke("save_downloaded_file_to_directory", R"({"directory":)" + json::quote(directory) + R"(,"fileName":)" +
                                                           json::quote(file_name) + R"(,"bytes":)" +
                                                           bytes_json(content) + "}");
  }
  // Saves and expects the file under `expected_name` in `dir`, holding the content.
  void expect_saved_as(std::string_view file_name, const std::string& expected_name) {
    auto r = save(dir.text(), file_name, "payload");
    ASSERT_TRUE(r.ok()) << file_name << ": " << r.out;
    EXPECT_EQ(r.value(), text_of(dir / expected_name)) << file_name;
    EXPECT_EQ(dir.read(dir / expected_name), "payload") << file_name;
  }
  std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {})); }
};

TEST_F(Downloads, NamesAreTrimmedAndCleaned) {
  struct {
    const char* sent;
    const char* saved;
  } cases[] = {
      {"song.mp3", "song.mp3"},
      {"示例 歌曲.flac", "示例 歌曲.flac"},
      {"a\\b/c:d*e?f\"g<h>i|j.mp3", "a_b_c_d_e_f_g_h_i_j.mp3"},
      {"\\/:*?\"<>|", "_________"},
      {"\t\u00a0track.mp3\u3000 \n", "track.mp3"},
      {"\u2028\u205ftrack2.mp3\u0085", "track2.mp3"},
      {"\ufeffbom.mp3", "\ufeffbom.mp3"},
      {"\u200bzw.mp3\u200b", "\u200bzw.mp3\u200b"},
      {" : ", "_"},  // replaced after trimming, so no new white space appears at an end
  };
  for (const auto& c : cases) expect_saved_as(c.sent, c.saved);
  // Control characters are kept as they are: a name may hold them where the system allows them,
  // and where it does not (Windows) the save fails with the system's text.
  if (windows_build) {
    EXPECT_EQ(save(dir.text(), "in  side\tname.mp3").error(), os_error_text(123));  // 123: invalid name
  } else {
    expect_saved_as("in  side\tname.mp3", "in  side\tname.mp3");
  }
}

TEST_F(Downloads, NamesThatTrimToNothingAreMusicMp3) {
  expect_saved_as("", "music.mp3");
  expect_saved_as(" \t\u3000", "music (1).mp3");
  expect_saved_as("\u00a0", "music (2).mp3");
}

TEST_F(Downloads, TakenNamesAreNumberedByStemAndExtension) {
  struct {
    const char* name;
    const char* first;
    const char* second;
  } cases[] = {
      {"song.mp3", "song (1).mp3", "song (2).mp3"},
      {"archive.tar.gz", "archive.tar (1).gz", "archive.tar (2).gz"},
      {".flac", ".flac (1)", ".flac (2)"},
      {"noext", "noext (1)", "noext (2)"},
      {"dot.", "dot (1)", "dot (2)"},
  };
  for (const auto& c : cases) {
    expect_saved_as(c.name, c.name);
    expect_saved_as(c.name, c.first);
    expect_saved_as(c.name, c.second);
  }
}

TEST_F(Downloads, DotNamesFindTheFolderItselfAndBecomeMusic) {
  expect_saved_as(".", "music (1)");
  expect_saved_as("..", "music (2)");
  expect_saved_as(" . ", "music (3)");
}

TEST_F(Downloads, AfterNineHundredNinetyNineTheMillisecondsAreUsed) {
  dir.write("song.mp3", "old");
  for (int i = 1; i <= 999; ++i) dir.write("song (" + std::to_string(i) + ").mp3", "old");
  auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  auto r = save(dir.text(), "song.mp3", "new");
  auto after =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  ASSERT_TRUE(r.ok()) << r.out;
  std::string name = text_of(fs_path(r.value().get<std::string>()).filename());
  ASSERT_EQ(name.rfind("song-", 0), 0u) << name;
  ASSERT_EQ(name.substr(name.size() - 4), ".mp3");
  long long ms = std::stoll(name.substr(5, name.size() - 9));
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after);
  EXPECT_FALSE(fs::exists(dir / "song (1000).mp3"));
  EXPECT_EQ(dir.read("song (999).mp3"), "old");
  EXPECT_EQ(dir.read(dir / name), "new");
}

TEST_F(Downloads, DeviceNamesAreTakenOnWindows) {
  // Windows opens these names as devices in every folder: the bytes would vanish (NUL) or the
  // write fail (CON) while the save looked done. There they count as taken; on Linux they are
  // ordinary names.
  struct {
    const char* sent;
    const char* windows;
  } cases[] = {
      {"nul.mp3", "nul (1).mp3"},   {"CON.mp3", "CON (1).mp3"},         {"com1.flac", "com1 (1).flac"},
      {"Aux.m4a", "Aux (1).m4a"},   {"lpt9.ogg", "lpt9 (1).ogg"},       {"PRN", "PRN (1)"},
      {"NuL .mp3", "NuL  (1).mp3"}, {"conout$.wav", "conout$ (1).wav"},
  };
  for (const auto& c : cases) {
    expect_saved_as(c.sent, windows_build ? c.windows : c.sent);
    EXPECT_TRUE(fs::is_regular_file(dir / (windows_build ? c.windows : c.sent))) << c.sent;
  }
  EXPECT_EQ(entries(), std::size(cases));
}

TEST_F(Downloads, WhatHoldsTheNameAlreadyIsLeftUntouched) {
  if (windows_build) GTEST_SKIP() << symbolic_links_skip;
  fs::create_directory(dir / "song.mp3");
  dir.write("song.mp3/inside.txt", "keep");
  fs::create_symlink(dir / "nowhere.mp3", dir / "song (1).mp3");  // dangling
  dir.write("target.mp3", "target");
  fs::create_symlink(dir / "target.mp3", dir / "song (2).mp3");
  expect_saved_as("song.mp3", "song (3).mp3");
  EXPECT_TRUE(fs::is_directory(dir / "song.mp3"));
  EXPECT_EQ(dir.read("song.mp3/inside.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir / "song (1).mp3"));
  EXPECT_FALSE(fs::exists(dir / "nowhere.mp3"));  // the dangling link was not written through
  EXPECT_EQ(dir.read("target.mp3"), "target");
}

TEST_F(Downloads, ConcurrentSavesOfOneNameBothLandWhole) {
  // Large enough that the two writes overlap, small enough for one command-line argument (Windows
  // allows 32,767 characters for a whole command line, each byte here takes four).
  const std::size_t size = windows_build ? 7'000 : 30'000;
  const std::string a(size, 'a'), b(size, 'b');
  invoke_result first, second;
  std::thread t1([&] { first = save(dir.text(), "same.mp3", a); });
  std::thread t2([&] { second = save(dir.text(), "same.mp3", b); });
  t1.join();
  t2.join();
  ASSERT_TRUE(first.ok()) << first.out.substr(0, 200);
  ASSERT_TRUE(second.ok()) << second.out.substr(0, 200);
  std::string p1 = first.value().get<std::string>(), p2 = second.value().get<std::string>();
  EXPECT_NE(p1, p2);
  std::set<std::string> names{text_of(fs_path(p1).filename()), text_of(fs_path(p2).filename())};
  EXPECT_EQ(names, (std::set<std::string>{"same.mp3", "same (1).mp3"}));
  EXPECT_EQ(dir.read(p1), a);
  EXPECT_EQ(dir.read(p2), b);
}

TEST_F(Downloads, AMissingFolderIsCreatedWithItsParents) {
  auto folder = dir / "one" / "two" / "three";
  auto r = save(text_of(folder), "a.mp3", "x");
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.value(), text_of(folder / "a.mp3"));
  EXPECT_EQ(dir.read(folder / "a.mp3"), "x");
}

TEST_F(Downloads, FolderTextIsJoinedAsSent) {
  fs::create_directory(dir / "m");
  auto with_slash = save(dir.text() + "/m/", "a.mp3");
  EXPECT_EQ(with_slash.value(), dir.text() + "/m/a.mp3");
  auto with_dot = save(dir.text() + "/m/.", "b.mp3");
  EXPECT_EQ(with_dot.value(), dir.text() + "/m/." + with_separators("/b.mp3"));
  // A relative folder is relative to the process's folder and replied as sent.
  invoke_options options;
  options.cwd = dir.path();
  auto relative =
      invoke("save_downloaded_file_to_directory", R"({"directory":"m","fileName":"c.mp3","bytes":[7]})", options);
  EXPECT_EQ(relative.value(), with_separators("m/c.mp3"));
  EXPECT_EQ(dir.read("m/c.mp3"), "\x07");
}

TEST_F(Downloads, AFolderThatIsNoFolderIsRefused) {
  auto file = dir.write("file.txt", "keep");
  EXPECT_EQ(save(text_of(file), "a.mp3").error(), "下载目录不是有效文件夹");
  EXPECT_EQ(save("", "a.mp3").error(), "下载目录不是有效文件夹");
  EXPECT_EQ(dir.read(file), "keep");
  // Below a file nothing can be created: the system's text.
  // (Windows: the folder's parent is not found, so its creation goes up to the file itself, which
  // already exists.)
  EXPECT_EQ(save(text_of(file) + "/sub", "a.mp3").error(), os_error_text(windows_build ? 183 : 20));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Downloads, EmptyBytesWriteAnEmptyFile) {
  auto r = save(dir.text(), "empty.mp3", "");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(fs::file_size(dir / "empty.mp3"), 0u);
}

TEST_F(Downloads, BadBytesTouchNothingNotEvenTheFolder) {
  auto folder = dir / "new";
  for (const char* bytes : {"[256]", "[1.5]", "[1,-1]", "[null]"}) {
    auto r = invoke("save_downloaded_file_to_directory", R"({"directory":)" + json::quote(text_of(folder)) +
                                                             R"(,"fileName":"a.mp3","bytes":)" + bytes + "}");
    EXPECT_NE(r.error().find("invalid args `bytes`"), std::string::npos) << bytes;
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Downloads, NulInTheFolderOrNameIsRefused) {
  for (const char* a : {R"({"directory":"/tmp\u0000x","fileName":"a.mp3","bytes":[1]})",
                        R"({"directory":"/tmp","fileName":"a\u0000.mp3","bytes":[1]})"}) {
    EXPECT_EQ(invoke("save_downloaded_file_to_directory", a).error(), "path contains a NUL character") << a;
  }
}

class SaveDialog : public temp_folder_test {
 protected:
  invoke_result save(const std::string& script, std::string_view file_name, std::string_view bytes = "[1,2,3]") {
    invoke_options options;
    options.dialog_script = dir.write("script.json", script);
    return invoke("save_downloaded_file",
                  R"({"fileName":)" + json::quote(file_name) + R"(,"bytes":)" + std::string(bytes) + "}", options);
  }
};

TEST_F(SaveDialog, CancelRepliesNullAndWritesNothing) {
  EXPECT_EQ(save(R"([{"cancel":true}])", "a.mp3").out, R"({"ok":null})");
  EXPECT_EQ(save("[]", "a.mp3").out, R"({"ok":null})");  // nobody answers: cancelled
  EXPECT_EQ(save(R"([{"paths":[]}])", "a.mp3").out, R"({"ok":null})");
  EXPECT_FALSE(fs::exists(dir / "a.mp3"));
}

TEST_F(SaveDialog, ChosenPathIsWrittenAsChosen) {
  // Not cleaned: where the system allows it, a character that cleaning would replace stays.
  auto target = dir / (windows_build ? "chosen name.mp3" : "chosen name?.mp3");
  auto r = save(R"([{"paths":[)" + json::quote(text_of(target)) + "]}]", "x.mp3");
  EXPECT_EQ(r.value(), text_of(target));
  EXPECT_EQ(dir.read(target), "\x01\x02\x03");
  // A new file gets the usual permissions, not those of a private temporary file.
  if (windows_build) GTEST_SKIP() << permission_bits_skip;
#ifndef _WIN32
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
#endif
}

TEST_F(SaveDialog, AnExistingFileIsReplaced) {
  auto target = dir.write("old.mp3", "old content that is longer");
#ifndef _WIN32
  ::chmod(target.c_str(), 0640);
#endif
  auto r = save(R"([{"paths":[)" + json::quote(text_of(target)) + "]}]", "x.mp3");
  EXPECT_EQ(r.value(), text_of(target));
  EXPECT_EQ(dir.read(target), "\x01\x02\x03");
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
#endif
  // Nothing is left beside it.
  std::size_t count = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  EXPECT_EQ(count, 2u);  // old.mp3 and script.json
}

TEST_F(SaveDialog, ALinkChosenInTheDialogIsWrittenThrough) {
  if (windows_build) GTEST_SKIP() << symbolic_links_skip;
  auto real = dir.write("real.mp3", "old");
  fs::create_symlink(real, dir / "link.mp3");
  auto r = save(R"([{"paths":[)" + json::quote(text_of(dir / "link.mp3")) + "]}]", "x.mp3");
  EXPECT_EQ(r.value(), text_of(dir / "link.mp3"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.mp3"));
  EXPECT_EQ(dir.read(real), "\x01\x02\x03");
}

TEST_F(SaveDialog, ImpossibleTargetsGiveTheSystemsTextAndLeaveNothing) {
  fs::create_directory(dir / "folder");
  auto into_folder = save(R"([{"paths":[)" + json::quote(text_of(dir / "folder")) + "]}]", "x");
  EXPECT_EQ(into_folder.error(), os_error_text(windows_build ? 5 : 21));  // 5: access denied
  auto missing = save(R"([{"paths":[)" + json::quote(text_of(dir / "gone" / "a.mp3")) + "]}]", "x");
  EXPECT_EQ(missing.error(), os_error_text(windows_build ? 3 : 2));  // 3: the path is not found
  std::size_t count = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  EXPECT_EQ(count, 2u);  // folder and script.json
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_F(SaveDialog, ADevicesNameChosenInTheDialogIsRefusedOnWindows) {
  for (const char* name : {"nul.mp3", "CON.mp3", "com1.flac", "Lpt1", "aux.mp3.", "nul.mp3 "}) {
    auto target = dir / name;
    auto r = save(R"([{"paths":[)" + json::quote(text_of(target)) + "]}]", "x.mp3");
    if (windows_build) {
      EXPECT_EQ(r.error(), os_error_text(123)) << name;  // 123: a name the system cannot use
    } else {
      EXPECT_EQ(r.value(), text_of(target)) << name;
      EXPECT_EQ(dir.read(target), "\x01\x02\x03") << name;
    }
  }
  // Nothing else is left in the folder: no temporary, no file under another name.
  std::size_t count = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  EXPECT_EQ(count, windows_build ? 1u : 7u);  // script.json, and on Linux the six files
}

TEST_F(SaveDialog, ArgumentErrorsComeBeforeTheDialog) {
  auto r = save(R"([{"paths":["/should/not/be/used"]}])", "a.mp3", "[300]");
  EXPECT_EQ(r.error(),
            "invalid args `bytes` for command `save_downloaded_file`: expected a byte (an integer "
            "from 0 to 255) at index 0, found the number 300");
}

}  // namespace
}  // namespace orvale::blackbox
