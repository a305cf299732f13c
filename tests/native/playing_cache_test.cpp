// The playing song's cache: the file names, a write replacing the process's older file, a write
// that fails, and the clean-ups of ended processes' folders and of the program's own. Real
// folders below the system's temporary folder; real child processes for the ids.
#include "commands/playing_cache.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "commands/playing_cache_platform.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "platform.hpp"

#ifndef _WIN32
#include "child_process.hpp"
#endif

namespace orvale::commands {
namespace {

namespace fs = std::filesystem;
using orvale::testing::windows_build;

// Binary mode keeps line ends as stored. A file that cannot be opened reads as an empty text, so
// this does not tell a missing file from an empty one.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The braces pick the vector's iterator range constructor, which turns each char into one byte.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Gives each test a random folder of its own, removed afterwards. The root below it is only named,
// not made, so the first write or plant has to create it.
class PlayingCache : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // create_directory gives false when the name is taken, and the loop then tries another; base
    // stays empty until a folder was really made here, so no other run's folder is used or later
    // deleted.
    for (int attempt = 0; attempt < 100 && base.empty(); ++attempt) {
      std::string name = "orvale-playing.";
      for (int i = 0; i < 6; ++i) name.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
      if (fs::create_directory(fs::temp_directory_path() / name)) base = fs::temp_directory_path() / name;
    }
    ASSERT_FALSE(base.empty());
    root = paths::text_of(base / "playing");
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a file that cannot be deleted does not fail
    // the test.
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  fs::path folder_of(std::uint64_t pid) const { return paths::native_path(root) / std::to_string(pid); }
  // A set, because a directory's order is not fixed. It throws if the folder is missing.
  std::set<std::string> names_in(const fs::path& folder) const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(paths::text_of(e.path().filename()));
    return out;
  }
  void plant(const fs::path& file, std::string_view content = "x") const {
    fs::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the content is written
    // before the caller goes on.
    std::ofstream(file, std::ios::binary) << content;
  }
  // The number a written file's name begins with.
  static std::uint64_t number_of(const std::string& path) {
    const std::string name(paths::final_name(path).value_or(""));
    // "12-first.mp3" gives 12. A name that does not begin with a number makes stoull throw, which
    // fails the test.
    return std::stoull(name.substr(0, name.find('-')));
  }

  fs::path base;
  std::string root;
  // The test program's own id, so it belongs to a running process.
  const std::uint64_t pid = platform::own_process_id();
};

// Leading dots go first, then each character outside the plain set becomes one underscore, and the
// result is cut to 80. "示例 歌曲.flac" has four such characters and a blank, which gives five
// underscores. A stray byte that is no UTF-8 counts as one character, so 300 of them fill all 80
// places. If nothing is left, the name is "audio".
TEST(PlayingNames, OnlyPlainAsciiIsKeptAndTheRestBecomesOneUnderscoreEach) {
  const std::string long_name(300, 'a');
  struct {
    std::string sent;
    std::string cleaned;
  } cases[] = {
      {"示例 歌曲.flac", "_____.flac"},
      {"../x", "_x"},
      {".hidden", "hidden"},
      {"", "audio"},
      {"...", "audio"},
      {long_name, std::string(80, 'a')},
      {"....." + long_name, std::string(80, 'a')},  // the dots go before the cut
      {std::string(300, '\xe6'), std::string(80, '_')},
      {"a b/c\\d.mp3", "a_b_c_d.mp3"},
      {"Song-2_final.MP3", "Song-2_final.MP3"},
      {"\xff\xfe.mp3", "__.mp3"},         // bytes that are no UTF-8, one each
      {"\xf0\x9f\x8e\xb5.ogg", "_.ogg"},  // a character of four bytes
      {std::string("a\0b", 3), "a_b"},
      {"_.m4a", "_.m4a"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_playing_name(c.sent), c.cleaned) << c.sent;
}

TEST_F(PlayingCache, ASecondWriteTakesTheFirstsPlace) {
  auto first = write_playing_file(root, pid, "first.mp3", bytes_of("one"));
  ASSERT_TRUE(first) << first.error_text();
  const fs::path first_path = paths::native_path(first.value());
  EXPECT_EQ(first_path.parent_path(), folder_of(pid));
  // Rebuilding the name from the parsed number also shows that it is written in plain decimal,
  // without leading zeros.
  EXPECT_EQ(paths::text_of(first_path.filename()), std::to_string(number_of(first.value())) + "-first.mp3");
  EXPECT_EQ(read_all(first_path), "one");

  std::string content;
  // As 7 and 256 share no factor, the values run through all 256 bytes, NUL and line ends
  // included; a write in text mode or one that stops at a NUL would show.
  for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>(i * 7));
  auto second = write_playing_file(root, pid, "示例.flac", bytes_of(content));
  ASSERT_TRUE(second) << second.error_text();
  // The numbers grow from write to write, which lets a write tell older files from later ones.
  EXPECT_GT(number_of(second.value()), number_of(first.value()));
  EXPECT_FALSE(fs::exists(first_path));
  EXPECT_EQ(read_all(paths::native_path(second.value())), content);
  EXPECT_EQ(names_in(folder_of(pid)), std::set<std::string>{std::string(paths::final_name(second.value()).value())});
}

TEST_F(PlayingCache, AWriteLeavesALaterCallsFileAndAnotherWritesTemporary) {
  auto earlier = write_playing_file(root, pid, "earlier.mp3", bytes_of("e"));
  ASSERT_TRUE(earlier) << earlier.error_text();
  const fs::path folder = folder_of(pid);
  // 18446744073709551615 is 2^64 - 1, the largest 64-bit number, so no write can be later than it.
  // The second name starts with a dot and carries ".part-", as a write still under way would leave
  // it.
  const std::set<std::string> kept = {"18446744073709551615-later.mp3", ".x.mp3.part-AbC123"};
  for (const auto& name : kept) plant(folder / name);
  // All four go: without a leading number, or with a lower one than the new file's, a name is not
  // worth keeping.
  for (const char* name : {"stray.mp3", "0-zero.mp3", "x-1.mp3", "1-one.mp3"}) plant(folder / name);
  auto now = write_playing_file(root, pid, "now.mp3", bytes_of("n"));
  ASSERT_TRUE(now) << now.error_text();
  std::set<std::string> expected = kept;
  expected.insert(std::string(paths::final_name(now.value()).value()));
  EXPECT_EQ(names_in(folder), expected);
}

TEST_F(PlayingCache, AFileStillHeldOpenIsTriedAgainByTheNextWrite) {
  auto held = write_playing_file(root, pid, "held.mp3", bytes_of("h"));
  ASSERT_TRUE(held) << held.error_text();
  const std::string held_name(paths::final_name(held.value()).value());
  std::string newer_name;
  {
    // Open as a media player opens it: on Windows without leave to delete it meanwhile.
#ifdef _WIN32
    HANDLE reader = ::CreateFileW(paths::native_path(held.value()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
#else
    // Closed when the block ends, before the last write below.
    std::ifstream reader(paths::native_path(held.value()), std::ios::binary);
    ASSERT_TRUE(reader.is_open());
#endif
    // The write must succeed even where the older file cannot be deleted yet.
    auto newer = write_playing_file(root, pid, "newer.mp3", bytes_of("n"));
    ASSERT_TRUE(newer) << newer.error_text();
    newer_name = std::string(paths::final_name(newer.value()).value());
    // Linux removes a name whatever holds the file open.
    const std::set<std::string> while_held =
        windows_build ? std::set<std::string>{held_name, newer_name} : std::set<std::string>{newer_name};
    EXPECT_EQ(names_in(folder_of(pid)), while_held);
#ifdef _WIN32
    ::CloseHandle(reader);
#endif
  }
  // With the reader closed, this write clears both earlier files, the one that was held included.
  auto last = write_playing_file(root, pid, "last.mp3", bytes_of("l"));
  ASSERT_TRUE(last) << last.error_text();
  EXPECT_EQ(names_in(folder_of(pid)), std::set<std::string>{std::string(paths::final_name(last.value()).value())});
}

TEST_F(PlayingCache, AFolderThatCannotBeMadeGivesTheSystemsText) {
  // Puts a regular file at the very path of root, so no process folder can be made below it.
  plant(base / "playing", "a file where the folders go");
  auto r = write_playing_file(root, pid, "a.mp3", bytes_of("a"));
  ASSERT_FALSE(r);
  // Linux: below a file no folder can be made; Windows: the file is already there.
  EXPECT_EQ(r.error_text(), os_error_text(windows_build ? 183 : 20));
}

#ifndef _WIN32
TEST_F(PlayingCache, TheProcesssFolderIsOpenToItsUserAlone) {
  ASSERT_TRUE(write_playing_file(root, pid, "a.mp3", bytes_of("a")));
  struct stat info;
  ASSERT_EQ(::stat(folder_of(pid).c_str(), &info), 0);
  // The mask drops the file type bits; 0700 leaves read, write and search to the owner and nothing
  // to group or others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PlayingCache, AWriteThatFailsLeavesTheOlderFileAndNoTemporary) {
  auto older = write_playing_file(root, pid, "older.mp3", bytes_of("old"));
  ASSERT_TRUE(older) << older.error_text();
  const std::string report = orvale::testing::in_child(
      [] {
        // Files may not grow past 1 KiB: a longer write fails with EFBIG, as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // Set in the child alone, since a lowered hard limit could not be raised again in the test
        // process. With SIGXFSZ ignored the write returns an error; by default the signal would
        // end the child before it could report.
        rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return std::string();
      },
      [&] {
        // 4096 bytes are four times the limit, so the write cannot complete.
        auto r = write_playing_file(root, pid, "newer.mp3", std::vector<std::uint8_t>(4096, 1));
        return r ? std::string("written") : r.error_text();
      });
  EXPECT_EQ(report, os_error_text(EFBIG));
  // Exactly one name: neither the new file nor its unfinished temporary is left, and the older
  // file was not removed before the new one was ready.
  EXPECT_EQ(names_in(folder_of(pid)), std::set<std::string>{std::string(paths::final_name(older.value()).value())});
  EXPECT_EQ(read_all(paths::native_path(older.value())), "old");
}
#endif

// A process of the test's own: running until `end`, then ended (its id is not given to another
// process while the test runs).
class child_process {
 public:
  // Starts the process at once. If that fails, pid() stays 0, which callers can check for.
  child_process() {
#ifdef _WIN32
    std::wstring program(MAX_PATH, L'\0');
    // The call returns the length it wrote, and the resize cuts the unused rest of the buffer.
    program.resize(::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    // Quoted because the path may contain blanks. CreateProcessW may write into this buffer, so it
    // must not be a literal.
    std::wstring command = L"\"" + program + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Suspended, it runs nothing and stays until it is ended.
    if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                         &startup, &info)) {
      ::CloseHandle(info.hThread);
      process_ = info.hProcess;  // held to the end: the id stays this process's
      pid_ = info.dwProcessId;
    }
#else
    // The pipe keeps the child alive: its read blocks until the last write end is closed, so no
    // timing is involved.
    int fds[2];
    if (::pipe(fds) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[1]);
      char c;
      // End of file gives 0 and ends the loop; a failed read, such as one cut short by a signal,
      // is tried again. The child must have closed its own copy of the write end first, or end of
      // file would not come.
      while (::read(fds[0], &c, 1) < 0) {
      }
      ::_exit(0);
    }
    ::close(fds[0]);
    write_end_ = fds[1];
    pid_ = child > 0 ? static_cast<std::uint64_t>(child) : 0;
#endif
  }
  ~child_process() {
    end();
#ifdef _WIN32
    if (process_) ::CloseHandle(process_);
#endif
  }
  std::uint64_t pid() const { return pid_; }
  // Ends the process and waits until it has ended.
  void end() {
#ifdef _WIN32
    // A zero timeout only asks whether the process has ended, so a second call does nothing.
    if (process_ && ::WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      ::TerminateProcess(process_, 0);
      ::WaitForSingleObject(process_, INFINITE);
    }
#else
    if (write_end_ >= 0) {
      ::close(write_end_);
      // Marks the child as ended, so the destructor's call after an explicit end() neither closes
      // nor waits twice.
      write_end_ = -1;
      // Waiting matters as much as closing: an ended child that has not been waited for keeps its
      // entry in the process table.
      int status;
      ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    }
#endif
  }

 private:
  std::uint64_t pid_ = 0;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  int write_end_ = -1;
#endif
};

TEST_F(PlayingCache, OnlyFoldersOfEndedProcessesAreRemoved) {
  // The order counts on Linux. The process forked second inherits the first one's write end, so
  // the first sees end of file only after the second is gone. As declared, ended can stop while
  // running lives on, and the destructors, in reverse order, end running last. Swapped,
  // ended.end() would wait forever.
  child_process running, ended;
  ASSERT_NE(running.pid(), 0u);
  ASSERT_NE(ended.pid(), 0u);
  ended.end();
  // Checks the test's own premises, so that a wrong process state is not mistaken for a wrong
  // clean-up.
  ASSERT_TRUE(platform::process_has_ended(ended.pid()));
  ASSERT_FALSE(platform::process_has_ended(running.pid()));
  const fs::path folder = paths::native_path(root);
  const std::string ended_name = std::to_string(ended.pid());
  struct {
    std::string name;
    bool folder;
    bool kept;
  } cases[] = {
      {ended_name, true, false},
      {std::to_string(pid), true, true},
      {std::to_string(running.pid()), true, true},
      {"0" + ended_name, true, true},  // no process id as this program writes it
      {ended_name + "x", true, true},
      {"cache", true, true},
      {"0", true, true},
  };
  for (const auto& c : cases) plant(folder / c.name / "1-a.mp3");
  // A file of an ended process's name is no folder of this program's.
  child_process other;
  other.end();
  // Planted directly under the id, with no folder around it, so the name matches but the kind does
  // not.
  plant(folder / std::to_string(other.pid()));
  remove_ended_playing_folders(root, pid);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_regular_file(folder / std::to_string(other.pid())));
}

#ifndef _WIN32
// Following the link would delete files outside the root, so both the link and the file behind it
// must survive.
TEST_F(PlayingCache, ALinkNamedAfterAnEndedProcessIsLeftWithItsTarget) {
  child_process ended;
  ended.end();
  plant(base / "elsewhere" / "keep.mp3");
  // No write has run in this test, so the root has to be made before the link can be placed in it.
  fs::create_directories(paths::native_path(root));
  fs::create_directory_symlink(base / "elsewhere", paths::native_path(root) / std::to_string(ended.pid()));
  remove_ended_playing_folders(root, pid);
  EXPECT_TRUE(fs::is_symlink(paths::native_path(root) / std::to_string(ended.pid())));
  EXPECT_TRUE(fs::exists(base / "elsewhere" / "keep.mp3"));
}
#endif

TEST_F(PlayingCache, TheOwnFolderGoesWithEverythingInItAndNothingElse) {
  ASSERT_TRUE(write_playing_file(root, pid, "a.mp3", bytes_of("a")));
  // A nested folder, so removing only the files directly inside would not be enough.
  plant(folder_of(pid) / "sub" / "b.mp3");
  // The neighbouring id stands for another process's folder, which must stay whether or not such a
  // process exists.
  plant(folder_of(pid + 1) / "1-c.mp3");
  remove_playing_folder(root, pid);
  EXPECT_FALSE(fs::exists(folder_of(pid)));
  EXPECT_TRUE(fs::exists(folder_of(pid + 1) / "1-c.mp3"));
  remove_playing_folder(root, pid);  // already gone: nothing happens
}

}  // namespace
}  // namespace orvale::commands
