// Reading local files and opening paths, through orvale-invoke on real files.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "invoke.hpp"
#include "platform.hpp"

namespace orvale::blackbox {
namespace {

using orvale::testing::windows_build;

// The refusals below are compared with this whole text. An `ok` line makes `error()` return "", so
// a read that wrongly succeeds fails the same comparison.
constexpr const char* missing_text = "文件不存在，请重新选择";

class LocalFiles : public temp_folder_test {
 protected:
  // `json::quote` escapes the path for JSON, and `text_of` keeps its spelling, so `/./` or a
  // doubled slash reaches the command as the test wrote it.
  std::string path_args(const std::filesystem::path& p) { return R"({"path":)" + json::quote(text_of(p)) + "}"; }
  std::string head_args(const std::filesystem::path& p, std::uint64_t max) {
    return R"({"path":)" + json::quote(text_of(p)) + R"(,"maxBytes":)" + std::to_string(max) + "}";
  }
};

TEST_F(LocalFiles, WholeReadGivesEveryByteAndTheFinalName) {
  std::string content;
  // All 256 byte values occur once, among them zero, the line feed and bytes that are not valid
  // UTF-8, so a text-mode or text-decoding read would show.
  for (int i = 0; i < 256; ++i) content += static_cast<char>(i);
  auto file = dir.write("song one.flac", content);
  auto r = invoke("read_local_file_bytes", path_args(file));
  // The printed line is cut to 200 characters because a byte can take up to four characters in it.
  ASSERT_TRUE(r.ok()) << r.out.substr(0, 200);
  EXPECT_EQ(r.file_name(), "song one.flac");
  auto bytes = r.bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
  // Compact JSON, keys in their order.
  EXPECT_EQ(r.out.rfind(R"({"ok":{"fileName":"song one.flac","bytes":[0,1,2,)", 0), 0u);
}

TEST_F(LocalFiles, EmptyFileGivesEmptyBytesFromBothReads) {
  auto file = dir.write("empty.mp3", "");
  // Comparing the whole line also proves that `bytes` is an empty array, not null or left out.
  EXPECT_EQ(invoke("read_local_file_bytes", path_args(file)).out, R"({"ok":{"fileName":"empty.mp3","bytes":[]}})");
  EXPECT_EQ(invoke("read_local_file_head_bytes", head_args(file, 100)).out,
            R"({"ok":{"fileName":"empty.mp3","bytes":[]}})");
}

TEST_F(LocalFiles, ALinkIsReadThroughUnderItsOwnName) {
  if (windows_build) GTEST_SKIP() << symbolic_links_skip;
  auto target = dir.write("real.mp3", "abc");
  std::filesystem::create_symlink(target, dir / "alias.mp3");
  auto r = invoke("read_local_file_bytes", path_args(dir / "alias.mp3"));
  ASSERT_TRUE(r.ok()) << r.out;
  // The name comes from the path that was sent, while the content comes from the link's target.
  EXPECT_EQ(r.file_name(), "alias.mp3");
  EXPECT_EQ(r.bytes(), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(LocalFiles, WhatIsNoRegularFileIsRefusedAsMissing) {
  std::filesystem::create_directory(dir / "folder");
  std::vector<std::string> paths = {
      text_of(dir / "missing.mp3"),
      text_of(dir / "folder"),
      "",
      dir.text() + "/folder/",
  };
#ifdef _WIN32
  // Devices answer to these names in every folder; links need a privilege (see symbolic_links_skip)
  // and FIFOs do not exist.
  paths.insert(paths.end(), {"NUL", "CON", dir.text() + "\\NUL", "\\\\.\\NUL"});
#else
  // Links are judged by what they lead to: one to a folder is refused like the folder, one to
  // nothing like a missing file.
  std::filesystem::create_directory_symlink(dir / "folder", dir / "folder-link");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // `/dev/zero` has no end, so a whole read that skipped the file type check would not finish.
  paths.insert(paths.end(),
               {text_of(dir / "folder-link"), text_of(dir / "dangling"), text_of(dir / "pipe"), "/dev/zero"});
#endif
  for (const auto& p : paths) {
    // A FIFO without a writer would block a reader for ever; it must be refused at once.
    EXPECT_EQ(invoke("read_local_file_bytes", path_args(p)).error(), missing_text) << p;
    // Sixteen bytes could be had from `/dev/zero` at once, so this refusal must come from the kind
    // of file, not from a size limit.
    EXPECT_EQ(invoke("read_local_file_head_bytes", head_args(p, 16)).error(), missing_text) << p;
  }
}

TEST_F(LocalFiles, APathWithANulCharacterIsRefusedNotCut) {
  // The file has to exist: a path cut at the NUL would then give an `ok` reply with "abc" instead
  // of the expected error.
  auto file = dir.write("a.mp3", "abc");
  // "a.mp3\0.x" must not be read as "a.mp3".
  std::string a =
      R"({"path":)" + json::quote(text_of(file)).insert(json::quote(text_of(file)).size() - 1, "\\u0000.x") + "}";
  EXPECT_EQ(invoke("read_local_file_bytes", a).error(), missing_text);
  // Dropping the closing brace lets a second member follow: `{"path":"..."}` becomes
  // `{"path":"...","maxBytes":3}`.
  EXPECT_EQ(invoke("read_local_file_head_bytes", a.substr(0, a.size() - 1) + R"(,"maxBytes":3})").error(),
            missing_text);
}

TEST_F(LocalFiles, AWholeReadGoesOnPastTheReportedSize) {
  // Files of /proc report the size 0 and still hold text.
  if (windows_build)
    GTEST_SKIP() << "needs /proc, whose files report the size 0 and still hold text; Windows has no such files";
  // `/proc/self` is the process that opens it, here the child, so the content varies and only a
  // fixed label is looked for.
  auto r = invoke("read_local_file_bytes", path_args("/proc/self/status"));
  ASSERT_TRUE(r.ok()) << r.out.substr(0, 200);
  EXPECT_EQ(r.file_name(), "status");
  auto bytes = r.bytes();
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Name:"), std::string::npos);
}

TEST_F(LocalFiles, HeadReadTakesAtMostTheAskedCountAndTheCap) {
  std::string content(200, 'x');
  auto small = dir.write("small.mp3", content);
  // 199 and 200 lie on both sides of the file's end. 1000 asks for more than there is and gives
  // the 200 bytes without an error.
  struct {
    std::uint64_t max;
    std::size_t expected;
  } cases[] = {{0, 0}, {1, 1}, {199, 199}, {200, 200}, {1000, 200}};
  for (const auto& c : cases) {
    auto r = invoke("read_local_file_head_bytes", head_args(small, c.max));
    ASSERT_TRUE(r.ok()) << c.max;
    EXPECT_EQ(r.bytes().size(), c.expected) << c.max;
  }
}

TEST_F(LocalFiles, HeadReadOfALargeFileStopsAtTheCap) {
  // 40 MiB of a repeating pattern, so that the bytes can be checked, not only counted.
  const std::size_t size = 40u << 20;
  std::string content(size, '\0');
  // The pattern repeats after 251 bytes, which divides no power of two, so a block read twice or
  // skipped would shift it. Index 1 holds 7, and index 33,554,431 holds 237.
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 % 251);
  auto file = dir.write("big.flac", content);
  // `clear` alone keeps the 40 MiB allocated; the next call asks for their release before the far
  // longer reply text is collected.
  content.clear();
  content.shrink_to_fit();

  // 64 MiB exceeds both the 40 MiB file and the 32 MiB cap, so neither the asked count nor the
  // file's end can explain a reply of 33,554,432 bytes.
  auto capped = invoke("read_local_file_head_bytes", head_args(file, 64u << 20));
  ASSERT_TRUE(capped.ok());
  auto bytes = capped.bytes();
  // This must be an ASSERT, since the loop below indexes up to the last byte.
  ASSERT_EQ(bytes.size(), 33'554'432u);
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{33'554'431}})
    EXPECT_EQ(bytes[i], static_cast<std::uint8_t>(i * 7 % 251));

  // 16 MiB is below the cap, so here the asked count decides.
  auto sixteen = invoke("read_local_file_head_bytes", head_args(file, 16'777'216));
  ASSERT_TRUE(sixteen.ok());
  EXPECT_EQ(sixteen.bytes().size(), 16'777'216u);
}

TEST_F(LocalFiles, FinalNameFollowsTheTextThatWasSent) {
  auto file = dir.write("a.mp3", "1");
  struct {
    std::string path;
    const char* name;
  } cases[] = {
      {dir.text() + "/./a.mp3", "a.mp3"},
      {dir.text() + "//a.mp3", "a.mp3"},
      {dir.text() + "/../" + text_of(dir.path().filename()) + "/a.mp3", "a.mp3"},
  };
  for (const auto& c : cases) {
    auto r = invoke("read_local_file_bytes", path_args(c.path));
    ASSERT_TRUE(r.ok()) << c.path << " " << r.out;
    EXPECT_EQ(r.file_name(), c.name) << c.path;
  }
}

class OpenCommands : public temp_folder_test {
 protected:
  // Each call starts a new child with the same log file, so the openings of one test gather there
  // in order, one path to a line.
  invoke_result run(const char* command, const std::string& path) {
    invoke_options options;
    options.opener_log = dir / "opened.log";
    return invoke(command, R"({"path":)" + json::quote(path) + "}", options);
  }
  // A log that does not exist reads as "", so tests can compare with "" whether or not the child
  // created it.
  std::string opened() { return dir.read("opened.log"); }
};

TEST_F(OpenCommands, OpenPathHandsTheTextOnUnchanged) {
  auto file = dir.write("a b.mp3", "1");
  EXPECT_EQ(run("open_path", dir.text()).out, R"({"ok":null})");
  EXPECT_EQ(run("open_path", text_of(file)).out, R"({"ok":null})");
  EXPECT_EQ(run("open_path", dir.text() + "/./").out, R"({"ok":null})");
  EXPECT_EQ(opened(), dir.text() + "\n" + text_of(file) + "\n" + dir.text() + "/./\n");
}

TEST_F(OpenCommands, OpenPathOfSomethingMissingGivesTheOpenersError) {
  auto r = run("open_path", dir.text() + "/gone");
  EXPECT_EQ(r.error(), os_error_text(2));  // no such file
  // A failed opening must leave no line in the log.
  EXPECT_EQ(opened(), "");
}

TEST_F(OpenCommands, OpenParentDirectoryOpensTheFolderAbove) {
  std::filesystem::create_directories(dir / "music" / "album");
  auto file = dir.write("music/album/a.mp3", "1");
  struct {
    std::string path;
    std::string parent;
  } cases[] = {
      {dir.text() + with_separators("/music/album/a.mp3"), dir.text() + with_separators("/music/album")},
      {dir.text() + "/music/album/", dir.text() + "/music"},
      {dir.text() + "/music/./album/a.mp3", dir.text() + "/music/./album"},
  };
  for (const auto& c : cases) {
    // Earlier lines would otherwise stay in the log. Removing a file that is not there is no
    // error, which covers the first round.
    std::filesystem::remove(dir / "opened.log");
    auto r = run("open_parent_directory", c.path);
    EXPECT_EQ(r.out, R"({"ok":null})") << c.path;
    EXPECT_EQ(opened(), c.parent + "\n") << c.path;
  }
  // Below the root of the system's drive.
  const std::string root = text_of(dir.path().root_path());
  // Directly below the root the parent keeps its separator: `/a.mp3` gives `/`, not an empty text.
  // The file itself is not created, as only its parent is opened.
  struct {
    std::string path;
    std::string parent;
  } rooted[] = {
      {root + "a.mp3", root},
      {root + with_separators("tmp"), root},
  };
  for (const auto& c : rooted) {
    std::filesystem::remove(dir / "opened.log");
    auto r = run("open_parent_directory", c.path);
    EXPECT_EQ(r.out, R"({"ok":null})") << c.path;
    EXPECT_EQ(opened(), c.parent + "\n") << c.path;
  }
}

TEST_F(OpenCommands, NoParentGivesItsOwnTextAndAMissingParentTheOpeners) {
  // The root and the empty path have no folder above them, so the command answers with its own
  // text and the opener gets nothing.
  EXPECT_EQ(run("open_parent_directory", "/").error(), "未找到所在目录");
  EXPECT_EQ(run("open_parent_directory", "").error(), "未找到所在目录");
  if (windows_build) {
    EXPECT_EQ(run("open_parent_directory", "C:\\").error(), "未找到所在目录");
  }
  // The opener looks at the missing folder itself: no such file.
  EXPECT_EQ(run("open_parent_directory", dir.text() + "/gone/a.mp3").error(), os_error_text(2));
  EXPECT_EQ(opened(), "");
}

TEST_F(OpenCommands, NulInAPathIsRefused) {
  std::string a = R"({"path":)" + json::quote(dir.text());
  // The quoted text ends in a quotation mark, so inserting at `size() - 1` puts the escape inside
  // the string.
  a.insert(a.size() - 1, "\\u0000x");
  a += "}";
  invoke_options options;
  options.opener_log = dir / "opened.log";
  EXPECT_EQ(invoke("open_path", a, options).error(), "path contains a NUL character");
  EXPECT_EQ(invoke("open_parent_directory", a, options).error(), "path contains a NUL character");
  // The folder before the NUL exists, so a cut path would have been opened and logged.
  EXPECT_EQ(opened(), "");
}

}  // namespace
}  // namespace orvale::blackbox
