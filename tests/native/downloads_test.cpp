// Download saving: name cleaning, the candidate search, bytes that come in a sealed memory file,
// and what remains on disk when a write fails. Failing writes are provoked for real with a
// file-size limit in a child process.
#include "commands/downloads.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <time.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "shell/scripted/scripted_dialogs.hpp"
#include "shell/sealed_memfd.hpp"

namespace orvale::commands {
namespace {

namespace fs = std::filesystem;

class folder_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvale-downloads.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(root / name, std::ios::binary) << content;
  }
  std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::set<std::string> names() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(root)) out.insert(e.path().filename().string());
    return out;
  }
  fs::path root;
};

TEST(DownloadNames, SanitizeReplacesExactlyTheNineCharacters) {
  EXPECT_EQ(sanitize_file_name("\\/:*?\"<>|"), "_________");
  const std::string kept = "a.b-c_d e\t\x01\u00e9\u6b4c\U0001F3B5'`~!@#$%^&()[]{};,=+";
  EXPECT_EQ(sanitize_file_name(kept), kept);
  EXPECT_EQ(sanitize_file_name("歌:名.mp3"), "歌_名.mp3");
  EXPECT_EQ(sanitize_file_name(""), "");
}

TEST(DownloadNames, CleaningTrimsThenFallsBackThenSanitizes) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"song.mp3", "song.mp3"},
      {"", "music.mp3"},
      {" \t\r\n\u00a0\u3000", "music.mp3"},
      {"\u2003a.mp3\u2009", "a.mp3"},
      {"\ufeffa.mp3", "\ufeffa.mp3"},
      {"|a|", "_a_"},
      {" / ", "_"},
      {"a / b", "a _ b"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_file_name(c.in), c.out) << c.in;
}

TEST(DownloadNames, StemAndExtension) {
  struct {
    const char* name;
    const char* stem;
    std::optional<std::string> extension;
  } cases[] = {
      {"song.mp3", "song", "mp3"},      {"archive.tar.gz", "archive.tar", "gz"},
      {".flac", ".flac", std::nullopt}, {"noext", "noext", std::nullopt},
      {"dot.", "dot", std::nullopt},    {"two..", "two.", std::nullopt},
      {".", "music", std::nullopt},     {"..", "music", std::nullopt},
      {"...", "..", std::nullopt},      {"..a", ".", "a"},
  };
  for (const auto& c : cases) {
    auto parts = split_file_name(c.name);
    EXPECT_EQ(parts.stem, c.stem) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
  }
}

using UniqueTarget = folder_fixture;

TEST_F(UniqueTarget, TheClockIsReadOnlyWhenAllNumberedNamesAreTaken) {
  int clock_reads = 0;
  clock_ms clock = [&] {
    ++clock_reads;
    return std::uint64_t{42};
  };
  write("s.mp3", "");
  auto first = unique_target_path(root.string(), "s.mp3", clock);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path(), (root / "s (1).mp3").string());
  EXPECT_EQ(clock_reads, 0);

  for (int i = 2; i <= 999; ++i) write("s (" + std::to_string(i) + ").mp3", "");
  auto last = unique_target_path(root.string(), "s.mp3", clock);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->path(), (root / "s-42.mp3").string());
  EXPECT_EQ(clock_reads, 1);

  // With the millisecond name taken too, the creation's own error is the answer.
  auto none = unique_target_path(root.string(), "s.mp3", clock);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error_text(), "File exists (os error 17)");
  EXPECT_FALSE(fs::exists(root / "s (1000).mp3"));
}

TEST_F(UniqueTarget, NoExtensionMeansNoDotInTheCandidates) {
  write("noext", "");
  for (int i = 1; i <= 999; ++i) write("noext (" + std::to_string(i) + ")", "");
  auto last = unique_target_path(root.string(), "noext", [] { return std::uint64_t{0}; });
  ASSERT_TRUE(last);
  EXPECT_EQ(last->path(), (root / "noext-0").string());
}

TEST_F(UniqueTarget, OtherFailuresEndTheSearchAtOnce) {
  auto missing = unique_target_path((root / "gone").string(), "a.mp3");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error_text(), "No such file or directory (os error 2)");

  write("long", "");
  std::string too_long(300, 'x');
  auto refused = unique_target_path(root.string(), too_long);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error_text(), "File name too long (os error 36)");
  EXPECT_EQ(names(), std::set<std::string>{"long"});
}

TEST_F(UniqueTarget, ManyConcurrentSavesOfOneNameEachGetTheirOwnFile) {
  constexpr int savers = 24;
  std::vector<std::string> paths(savers);
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int i = 0; i < savers; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      std::vector<std::uint8_t> content(100'000, static_cast<std::uint8_t>('A' + i));
      auto saved = save_downloaded_file_to_directory(root.string(), "same.mp3", content);
      if (saved) paths[i] = saved.value().get<std::string>();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  std::set<std::string> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(savers));
  EXPECT_EQ(distinct.count(""), 0u);
  for (int i = 0; i < savers; ++i) {
    EXPECT_EQ(read(paths[i]), std::string(100'000, static_cast<char>('A' + i))) << paths[i];
  }
}

using orvale::testing::in_child;

// The request's bytes as the message road hands them over: in a sealed memory file, closed when
// the last holder lets go.
request_bytes in_sealed_file(const std::vector<std::uint8_t>& content) {
  const int fd = shell::sealed_memfd(content.data(), content.size());
  if (fd < 0) return {};
  return request_bytes(
      std::shared_ptr<const sealed_bytes>(new sealed_bytes{fd, content.size()}, [](const sealed_bytes* s) {
        ::close(s->fd);
        delete s;
      }));
}

std::vector<std::uint8_t> patterned(std::size_t size) {
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 131 + i / 4093) & 0xff);
  return out;
}

struct sealed_case {
  const char* name;
  std::size_t size;
  // A file opened for appending takes no copy from the kernel: the bytes go through a buffer.
  bool append;
};

class SealedBytes : public folder_fixture, public ::testing::WithParamInterface<sealed_case> {};
using SealedSaves = folder_fixture;

// Written from where the file stands, every byte as sent, whichever way they go in.
TEST_P(SealedBytes, AreWrittenExactlyAfterWhatTheFileHolds) {
  const sealed_case& c = GetParam();
  const std::vector<std::uint8_t> content = patterned(c.size);
  const request_bytes bytes = in_sealed_file(content);
  ASSERT_TRUE(bytes.sealed);
  const fs::path path = root / "out.bin";
  orvale::fs::file file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (c.append ? O_APPEND : 0), 0644));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file.write_all(std::string_view("head")));
  auto written = write_bytes(file, bytes);
  ASSERT_TRUE(written) << written.error_text();
  ASSERT_TRUE(file.close());
  EXPECT_EQ(read(path), "head" + std::string(content.begin(), content.end()));
}

// Both saves take the memory file as they take a vector: the same file, the same reply.
TEST_F(SealedSaves, WriteTheSameBytesAsAVectorWould) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{3 * 4096 + 5}, std::size_t{3 * 1024 * 1024 + 1}}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> content = patterned(size);
    const std::string expected(content.begin(), content.end());
    const request_bytes bytes = in_sealed_file(content);
    ASSERT_TRUE(bytes.sealed);
    auto saved = save_downloaded_file_to_directory(root.string(), "song.mp3", bytes);
    ASSERT_TRUE(saved) << saved.error_text();
    EXPECT_EQ(saved.value(), (root / "song.mp3").string());
    EXPECT_EQ(read(root / "song.mp3"), expected);

    write("chosen.mp3", "the old song");
    shell::scripted_dialogs dialogs({std::vector<fs::path>{root / "chosen.mp3"}});
    auto chosen = save_downloaded_file(dialogs, "x.mp3", in_sealed_file(content));
    ASSERT_TRUE(chosen) << chosen.error_text();
    EXPECT_EQ(read(root / "chosen.mp3"), expected);
    EXPECT_EQ(names(), (std::set<std::string>{"song.mp3", "chosen.mp3"}));
    fs::remove(root / "song.mp3");
    fs::remove(root / "chosen.mp3");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SealedBytes,
                         ::testing::Values(sealed_case{"empty", 0, false}, sealed_case{"one-byte", 1, false},
                                           sealed_case{"across-pages", 3 * 4096 + 5, false},
                                           sealed_case{"past-a-buffer-piece", 3 * 1024 * 1024 + 1, false},
                                           sealed_case{"empty-appending", 0, true},
                                           sealed_case{"one-byte-appending", 1, true},
                                           sealed_case{"past-a-buffer-piece-appending", 3 * 1024 * 1024 + 1, true}),
                         [](const ::testing::TestParamInfo<sealed_case>& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

// Runs `body` in a child process whose files may not grow beyond `limit` bytes (writes past it
// fail with EFBIG instead of a signal), and gives the text the child reports.
std::string with_file_size_limit(rlim_t limit, const std::function<std::string()>& body) {
  return in_child(
      [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        return std::string();
      },
      body);
}

// Runs `body` in a child process under an unprivileged user (nobody, when the tests run as
// root) and gives the text the child reports. `owned` are handed to that user first.
std::string as_unprivileged_user(const std::vector<fs::path>& owned, const std::function<std::string()>& body) {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (uid == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return "no user nobody";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    for (const auto& p : owned) {
      if (::chown(p.c_str(), uid, gid) != 0) return "chown failed";
    }
  }
  return in_child(
      [uid, gid] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
          return std::string("cannot drop privileges");
        return std::string();
      },
      body);
}

// Runs `body` in a child process that sees a small file system of its own at `folder`: a tmpfs
// of `bytes` bytes and `files` entries (the folder itself is one), mounted in a mount namespace
// of the child's, so nothing outside the child sees it. "unavailable" where the system does not
// let the tests mount (not root, or no namespaces).
std::string on_small_disk(const fs::path& folder, std::size_t bytes, std::size_t files,
                          const std::function<std::string()>& body) {
  return in_child(
      [&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
          return std::string("unavailable");
        const std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(files);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return std::string("unavailable");
        return std::string();
      },
      body);
}

using FailedWrites = folder_fixture;

TEST_F(FailedWrites, AFailedWriteIntoTheFolderRemovesTheNewFile) {
  write("song.mp3", "old");
  std::string folder = root.string();
  std::string error = with_file_size_limit(1024, [&] {
    auto saved = save_downloaded_file_to_directory(folder, "song.mp3", std::vector<std::uint8_t>(4096, 1));
    return saved ? "saved" : saved.error_text();
  });
  EXPECT_EQ(error, "File too large (os error 27)");
  EXPECT_EQ(names(), std::set<std::string>{"song.mp3"});
  EXPECT_EQ(read(root / "song.mp3"), "old");
}

TEST_F(FailedWrites, AFailedWriteOutOfAMemoryFileRemovesTheNewFile) {
  std::string folder = root.string();
  // Made before the limit, which holds for memory files too.
  const request_bytes bytes = in_sealed_file(std::vector<std::uint8_t>(4096, 1));
  ASSERT_TRUE(bytes.sealed);
  std::string error = with_file_size_limit(1024, [&] {
    auto saved = save_downloaded_file_to_directory(folder, "song.mp3", bytes);
    return saved ? "saved" : saved.error_text();
  });
  EXPECT_EQ(error, "File too large (os error 27)");
  EXPECT_TRUE(names().empty());
}

TEST_F(FailedWrites, AFailedWriteThroughTheDialogLeavesTheOldFileIntact) {
  write("chosen.mp3", "the old song");
  ::chmod((root / "chosen.mp3").c_str(), 0600);
  fs::path chosen = root / "chosen.mp3";
  std::string error = with_file_size_limit(1024, [&] {
    shell::scripted_dialogs dialogs({std::vector<fs::path>{chosen}});
    auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>(4096, 1));
    return saved ? "saved" : saved.error_text();
  });
  EXPECT_EQ(error, "File too large (os error 27)");
  EXPECT_EQ(names(), std::set<std::string>{"chosen.mp3"});  // nothing left beside it
  EXPECT_EQ(read(chosen), "the old song");
}

TEST_F(FailedWrites, AFileTheUserMayNotWriteIsNotReplacedThroughTheDialog) {
  // Writing beside and renaming needs only the folder's permission; the chosen file's own
  // must still count, as for any write to it.
  write("locked.mp3", "protected");
  fs::path locked = root / "locked.mp3";
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  std::string error = as_unprivileged_user({root, locked}, [&] {
    shell::scripted_dialogs dialogs({std::vector<fs::path>{locked}});
    auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>{'n', 'e', 'w'});
    return saved ? "saved" : saved.error_text();
  });
  EXPECT_EQ(error, "Permission denied (os error 13)");
  EXPECT_EQ(read(locked), "protected");
  EXPECT_EQ(names(), std::set<std::string>{"locked.mp3"});
}

TEST_F(FailedWrites, AnotherUsersWritableFileInAStickyFolderIsWrittenInPlace) {
  // The sticky bit forbids renaming over a file of another user; writing into it is allowed.
  fs::path shared = root / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  fs::path song = shared / "song.mp3";
  std::ofstream(song, std::ios::binary) << "old content";
  ASSERT_EQ(::chmod(song.c_str(), 0666), 0);
  std::string answer = as_unprivileged_user({root}, [&] {
    shell::scripted_dialogs dialogs({std::vector<fs::path>{song}});
    auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>{'n', 'e', 'w'});
    return saved ? "saved" : saved.error_text();
  });
  EXPECT_EQ(answer, "saved");
  EXPECT_EQ(read(song), "new");
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(shared)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"song.mp3"});
}

TEST_F(FailedWrites, ADialogSaveThatFitsReplacesTheFileWhole) {
  write("chosen.mp3", std::string(5000, 'o'));
  shell::scripted_dialogs dialogs({std::vector<fs::path>{root / "chosen.mp3"}});
  auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>{'n', 'e', 'w'});
  ASSERT_TRUE(saved) << saved.error_text();
  EXPECT_EQ(saved.value(), (root / "chosen.mp3").string());
  EXPECT_EQ(read(root / "chosen.mp3"), "new");
}

TEST_F(FailedWrites, AFullDiskLeavesTheOldFileAsItWas) {
  // No entry left for the new content beside the old file, and no room to write it in place:
  // the save fails with the system's text and the old content stays.
  fs::path disk = root / "disk";
  fs::create_directory(disk);
  fs::path chosen = disk / "chosen.mp3";
  std::string answer = on_small_disk(disk, 4096, 2, [&] {
    std::ofstream(chosen, std::ios::binary) << "the old song";
    shell::scripted_dialogs dialogs({std::vector<fs::path>{chosen}});
    auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>(3 * 4096, 1));
    std::ifstream in(chosen, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kept.size() > 64) kept = std::to_string(kept.size()) + " other bytes";
    return (saved ? std::string("saved") : saved.error_text()) + " | " + kept;
  });
  if (answer == "unavailable") GTEST_SKIP() << "this system does not let the tests mount a small disk";
  EXPECT_EQ(answer, "No space left on device (os error 28) | the old song");
}

// Sets the last-write time of `path` (links not followed) `seconds` into the past.
void age(const fs::path& path, long seconds) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(FailedWrites, ALeftTemporaryOfTheSameNameGoesWithTheNextSave) {
  enum class kind { file, folder, link };
  struct entry {
    std::string name;
    kind what;
    long age_seconds;
    bool stays;
  };
  constexpr long old = 2 * 60 * 60;
  const entry entries[] = {
      {".chosen.mp3.part-Ab3xZ9", kind::file, old, false},  // what an interrupted save leaves
      {".chosen.mp3.part-Ab3xZ", kind::file, old, true},    // not of that form
      {".chosen.mp3.part-Ab3xZ9x", kind::file, old, true},
      {".chosen.mp3.part-Ab3-Z9", kind::file, old, true},
      {".other.mp3.part-Ab3xZ9", kind::file, old, true},  // another name's
      {"chosen.mp3.part-Ab3xZ9", kind::file, old, true},
      {".chosen.mp3.part-Qw12er", kind::folder, old, true},  // a folder is never removed
      {".chosen.mp3.part-Lk12er", kind::link, old, true},    // nor a link
      {".chosen.mp3.part-Nw12er", kind::file, 60, true},     // a save may still be writing it
  };
  write("chosen.mp3", "old");
  write("target", "a link's target");
  for (const auto& e : entries) {
    if (e.what == kind::folder) fs::create_directory(root / e.name);
    else if (e.what == kind::link) fs::create_symlink(root / "target", root / e.name);
    else write(e.name, "left");
    age(root / e.name, e.age_seconds);
  }
  shell::scripted_dialogs dialogs({std::vector<fs::path>{root / "chosen.mp3"}});
  auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>{'n', 'e', 'w'});
  ASSERT_TRUE(saved) << saved.error_text();
  EXPECT_EQ(read(root / "chosen.mp3"), "new");
  std::set<std::string> expected{"chosen.mp3", "target"};
  for (const auto& e : entries)
    if (e.stays) expected.insert(e.name);
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(read(root / "target"), "a link's target");
}

TEST_F(FailedWrites, ATemporaryThatAnotherSaveIsWritingIsLeftAlone) {
  // Old by its time (a slow writer, or a clock that moved), but locked by the save writing it.
  const std::string live = ".chosen.mp3.part-Lv12ab";
  write("chosen.mp3", "old");
  write(live, "half written");
  age(root / live, 2 * 60 * 60);
  const int writer = ::open((root / live).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  shell::scripted_dialogs dialogs({std::vector<fs::path>{root / "chosen.mp3"}});
  auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>{'n', 'e', 'w'});
  ::close(writer);
  ASSERT_TRUE(saved) << saved.error_text();
  EXPECT_EQ(names(), (std::set<std::string>{"chosen.mp3", live}));
  EXPECT_EQ(read(root / live), "half written");
}

TEST_F(FailedWrites, AnotherUsersTemporaryIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string theirs = ".chosen.mp3.part-Th12ab";
  write("chosen.mp3", "old");
  write(theirs, "theirs");
  ASSERT_EQ(::chown((root / theirs).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  age(root / theirs, 2 * 60 * 60);
  shell::scripted_dialogs dialogs({std::vector<fs::path>{root / "chosen.mp3"}});
  auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>{'n', 'e', 'w'});
  ASSERT_TRUE(saved) << saved.error_text();
  EXPECT_EQ(names(), (std::set<std::string>{"chosen.mp3", theirs}));
}

TEST_F(FailedWrites, AReplacedFileKeepsItsModeWithoutSetIdBits) {
  struct {
    mode_t before;
    mode_t after;
  } cases[] = {
      {04755, 0755}, {02755, 0755}, {06750, 0750}, {0640, 0640}, {01644, 01644},
  };
  for (const auto& c : cases) {
    write("run.bin", "old");
    ASSERT_EQ(::chmod((root / "run.bin").c_str(), c.before), 0);
    shell::scripted_dialogs dialogs({std::vector<fs::path>{root / "run.bin"}});
    auto saved = save_downloaded_file(dialogs, "x.mp3", std::vector<std::uint8_t>{'n', 'e', 'w'});
    ASSERT_TRUE(saved) << saved.error_text();
    struct stat info;
    ASSERT_EQ(::stat((root / "run.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.before;
    EXPECT_EQ(read(root / "run.bin"), "new");
  }
}

TEST_F(FailedWrites, ALongNameIsStillReplacedWhole) {
  // The temporary's name is longer than the target's; it is cut so that it still fits.
  const std::string ascii = std::string(251, 'a') + ".mp3";
  std::string chinese;
  while (chinese.size() + 3 + 4 <= 255) chinese += "歌";
  chinese += ".mp3";
  for (const std::string& name : {ascii, chinese}) {
    write(name, "old");
    shell::scripted_dialogs dialogs({std::vector<fs::path>{root / name}});
    auto saved = save_downloaded_file(dialogs, name, std::vector<std::uint8_t>{'n', 'e', 'w'});
    ASSERT_TRUE(saved) << saved.error_text();
    EXPECT_EQ(read(root / name), "new");
    EXPECT_EQ(names(), std::set<std::string>{name});
    fs::remove(root / name);
  }
}

}  // namespace
}  // namespace orvale::commands
