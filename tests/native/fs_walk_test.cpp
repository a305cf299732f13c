#include "core/fs_walk.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "scan_temp_tree.hpp"

namespace orvale::fs {
namespace {

using orvale::testing::temp_tree;

struct seen {
  std::string path;
  std::string branch;  // branch names joined with "|"
  bool has_meta;
};

std::vector<seen> walk_all(const std::string& start, result<void>* outcome = nullptr,
                           std::size_t open_folders = walk_open_folders) {
  std::vector<seen> out;
  auto r = walk_files(
      start,
      [&](const walk_item& item) {
        std::string branch;
        for (const auto& b : item.branch()) branch += (branch.empty() ? "" : "|") + b;
        out.push_back({item.path(), branch, item.meta() != nullptr});
      },
      open_folders);
  if (outcome) *outcome = r;
  std::sort(out.begin(), out.end(), [](const seen& a, const seen& b) { return a.path < b.path; });
  return out;
}

std::vector<std::string> paths_of(const std::vector<seen>& items) {
  std::vector<std::string> out;
  for (const auto& s : items) out.push_back(s.path);
  return out;
}

TEST(FsWalk, VisitsEveryFileWithItsBranchAndNeverAFolder) {
  temp_tree t;
  t.file("a.txt");
  t.file(".hidden");
  t.file("x/y/z.bin");
  t.dir("empty");
  auto items = walk_all(t.root());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].path, t.path(".hidden"));
  EXPECT_EQ(items[1].path, t.path("a.txt"));
  EXPECT_EQ(items[2].path, t.path("x/y/z.bin"));
  EXPECT_EQ(items[2].branch, "x|y");
  EXPECT_EQ(items[1].branch, "");
  for (const auto& i : items) EXPECT_TRUE(i.has_meta);
}

TEST(FsWalk, StartTextIsKeptAsGiven) {
  temp_tree t;
  t.file("d/a.txt");
  EXPECT_EQ(paths_of(walk_all(t.path("d") + "/")), std::vector<std::string>{t.path("d/a.txt")});
  EXPECT_EQ(paths_of(walk_all(t.path("d") + "//")), std::vector<std::string>{t.root() + "/d//a.txt"});
}

TEST(FsWalk, LinkCyclesEndAndLinkedFoldersAreWalkedPerLink) {
  temp_tree t;
  t.file("lib/song.bin");
  t.file("lib/sub/deep.bin");
  t.link("lib/self", ".");     // back to the folder itself
  t.link("lib/sub/up", "..");  // back to a folder above
  t.link("lib/sub/root", t.path("lib"));
  t.file("outside/o.bin");
  t.link("lib/one", t.path("outside"));
  t.link("lib/two", t.path("outside"));
  auto items = walk_all(t.path("lib"));
  EXPECT_EQ(paths_of(items), (std::vector<std::string>{
                                 t.path("lib/one/o.bin"),
                                 t.path("lib/song.bin"),
                                 t.path("lib/sub/deep.bin"),
                                 t.path("lib/two/o.bin"),
                             }));
}

TEST(FsWalk, ALinkIntoASiblingBranchIsEnteredAgain) {
  // Only folders open on the current branch are refused; a folder seen elsewhere is not.
  temp_tree t;
  t.file("w/a/f.bin");
  t.link("w/b/to-a", "../a");
  auto items = walk_all(t.path("w"));
  EXPECT_EQ(paths_of(items), (std::vector<std::string>{t.path("w/a/f.bin"), t.path("w/b/to-a/f.bin")}));
}

TEST(FsWalk, DanglingLinksAreFilesWithoutMetadata) {
  temp_tree t;
  t.link("gone.mp3", t.path("nowhere.mp3"));
  t.link("loop.mp3", "loop.mp3");
  auto items = walk_all(t.root());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(items[0].has_meta);
  EXPECT_FALSE(items[1].has_meta);
}

TEST(FsWalk, LinkToFileCarriesTheTargetsMetadata) {
  temp_tree t;
  t.file("real.bin", "12345");
  t.link("alias.bin", "real.bin");
  std::map<std::string, std::uint64_t> sizes;
  ASSERT_TRUE(walk_files(t.root(), [&](const walk_item& i) { sizes[std::string(i.name())] = i.meta()->size; }).ok());
  EXPECT_EQ(sizes["alias.bin"], 5u);
  EXPECT_EQ(sizes["real.bin"], 5u);
}

TEST(FsWalk, OnlyTheStartFolderCanFail) {
  temp_tree t;
  t.file("f.bin");
  result<void> r;
  walk_all(t.path("missing"), &r);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error_text(), "No such file or directory (os error 2)");
  walk_all(t.path("f.bin"), &r);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error_text(), "Not a directory (os error 20)");
  walk_all(std::string("/tmp\0x", 6), &r);
  ASSERT_FALSE(r.ok());  // never walks the shorter "/tmp"
}

TEST(FsWalk, UnlistableSubFolderIsPassedOverButUnlistableStartFails) {
  temp_tree t;
  t.file("w/open/a.bin");
  t.file("w/closed/b.bin");
  ::chmod(t.path("w/closed").c_str(), 0);
  std::string w = t.path("w");
  EXPECT_TRUE(orvale::testing::as_unprivileged([&] {
    result<void> r;
    auto items = walk_all(w, &r);
    return r.ok() && items.size() == 1 && items[0].path == w + "/open/a.bin";
  }));
  std::string closed = t.path("w/closed");
  EXPECT_TRUE(orvale::testing::as_unprivileged([&] {
    result<void> r;
    walk_all(closed, &r);
    return !r.ok() && r.error_text() == "Permission denied (os error 13)";
  }));
}

void* walk_on_small_stack(void* arg) {
  auto* start = static_cast<std::string*>(arg);
  std::size_t count = 0;
  auto r = walk_files(*start, [&](const walk_item&) { ++count; });
  return reinterpret_cast<void*>(r.ok() ? count : 0);
}

TEST(FsWalk, DeepTreeDoesNotUseTheThreadStack) {
  temp_tree t;
  // Close to the longest path the system takes: far deeper than a small stack could recurse.
  int fd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
  for (std::size_t length = t.root().size(); length + 20 < 4000; length += 2) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ::close(::openat(fd, "leaf.bin", O_WRONLY | O_CREAT, 0644));
  ::close(fd);
  std::string start = t.root();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, walk_on_small_stack, &start), 0);
  void* found = nullptr;
  pthread_join(thread, &found);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(reinterpret_cast<std::size_t>(found), 1u);
}

// A chain of folders named `name` below `root`, built and removed relative to each parent: its
// full path is far past the system's limit on path texts.
class deep_chain {
 public:
  deep_chain(const std::string& root, const std::string& name, std::size_t depth) : name_(name) {
    fds_.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < depth; ++i) {
      if (::mkdirat(fds_.back(), name.c_str(), 0755) != 0) break;
      fds_.push_back(::openat(fds_.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
  }
  ~deep_chain() {
    for (auto& [level, file] : files_) ::unlinkat(fds_[level], file.c_str(), 0);
    for (std::size_t i = fds_.size() - 1; i > 0; --i) {
      ::close(fds_[i]);
      ::unlinkat(fds_[i - 1], name_.c_str(), AT_REMOVEDIR);
    }
    ::close(fds_[0]);
  }
  std::size_t depth() const { return fds_.size() - 1; }
  // A file in the folder `level` folders down (0: the root).
  void file(std::size_t level, const std::string& file_name) {
    ::close(::openat(fds_[level], file_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    files_.emplace_back(level, file_name);
  }

 private:
  std::string name_;
  std::vector<int> fds_;
  std::vector<std::pair<std::size_t, std::string>> files_;
};

TEST(FsWalk, FoldersPastThePathLimitAreWalked) {
  temp_tree t;
  const std::string name(100, 'f');
  const std::size_t depth = 3 * PATH_MAX / (name.size() + 1);
  deep_chain chain(t.root(), name, depth);
  ASSERT_EQ(chain.depth(), depth);
  struct placed {
    std::size_t level;
    const char* file;
  };
  const placed files[] = {
      {1, "near.mp3"}, {PATH_MAX / (name.size() + 1) + 2, "past-the-limit.mp3"}, {depth, "leaf.lrc"}};
  for (const auto& f : files) chain.file(f.level, f.file);

  auto seen_items = walk_all(t.root());
  ASSERT_EQ(seen_items.size(), std::size(files));
  for (const auto& f : files) {
    std::string expected = t.root();
    for (std::size_t i = 0; i < f.level; ++i) expected += "/" + name;
    expected += "/";
    expected += f.file;
    auto found = std::find_if(seen_items.begin(), seen_items.end(), [&](const seen& s) { return s.path == expected; });
    ASSERT_NE(found, seen_items.end()) << f.file;
    EXPECT_TRUE(found->has_meta) << f.file;  // read beside it, relative to its open folder
    EXPECT_EQ(std::count(found->branch.begin(), found->branch.end(), '|') + 1, static_cast<long>(f.level)) << f.file;
  }
}

TEST(FsWalk, TreesDeeperThanTheDescriptorLimitAreWalkedWhole) {
  // 300 folders deep under a limit of 64 open descriptors: every level is reached, the deepest
  // included, and every folder with sub-folders left after a deep one is still entered.
  temp_tree t;
  std::string rel = "c";
  std::vector<std::string> expected;
  for (int level = 1; level <= 300; ++level) {
    rel += "/d";
    if (level % 50 == 0 || level == 1) {
      expected.push_back(t.file(rel + "/at" + std::to_string(level) + ".mp3"));
      expected.push_back(t.file(rel + "/side/s" + std::to_string(level) + ".mp3"));  // after the deep branch or before
    }
  }
  std::sort(expected.begin(), expected.end());
  const std::string start = t.path("c");
  std::string answer = orvale::testing::in_child(
      [] {
        rlimit rl{64, 64};
        return ::setrlimit(RLIMIT_NOFILE, &rl) == 0 ? std::string() : std::string("setrlimit failed");
      },
      [&] {
        result<void> outcome;
        auto items = walk_all(start, &outcome);
        std::string out = outcome.ok() ? "ok" : outcome.error_text();
        for (const auto& i : items) out += "\n" + i.path + (i.has_meta ? "" : " (no metadata)");
        return out;
      });
  std::string want = "ok";
  for (const auto& e : expected) want += "\n" + e;
  EXPECT_EQ(answer, want);
}

TEST(FsWalk, FoldersClosedForTheBudgetAreOpenedAgain) {
  // With room for only a few open folders, the walk closes folders on its way down and opens them
  // again on its way up: through their child, or, where the child was reached through a link (its
  // ".." is elsewhere), from the start folder by name. Every budget gives the same walk.
  temp_tree t;
  for (const char* f : {"a/1.bin", "a/b/2.bin", "a/b/c/3.bin", "a/b/c/d/4.bin", "a/b/c/d/e/5.bin", "a/b/x/6.bin",
                        "a/y/7.bin", "a/y/z/w/8.bin", "z9.bin", "other/p/q/r/9.bin", "other/p/q/r/s/10.bin"})
    t.file(f);
  t.link("a/b/c/link", t.path("other/p"));  // its children's ".." lead into other/
  t.link("a/b/c/d/loop", t.path("a/b"));    // back up the branch: not entered
  t.dir("a/b/c/zz/last");
  t.file("a/b/c/zz/last/11.bin");
  const auto full = walk_all(t.root());
  ASSERT_EQ(full.size(), 14u);  // 12 files, and the two below other/p once more through the link
  for (std::size_t budget : {3u, 4u, 5u}) {
    result<void> outcome;
    auto items = walk_all(t.root(), &outcome, budget);
    ASSERT_TRUE(outcome.ok()) << budget;
    ASSERT_EQ(paths_of(items), paths_of(full)) << "budget " << budget;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].branch, full[i].branch) << items[i].path;
      EXPECT_TRUE(items[i].has_meta) << items[i].path;
    }
  }
}

TEST(FsWalk, ModifiedMillisClampsAndTruncates) {
  constexpr auto top = std::numeric_limits<std::uint64_t>::max();
  struct {
    std::int64_t sec;
    std::int64_t nsec;
    std::uint64_t millis;
  } cases[] = {
      {0, 0, 0},
      {1, 999'999'999, 1999},  // below a millisecond dropped
      {1'700'000'000, 123'456'789, 1'700'000'000'123},
      {-1, 500'000'000, 0},  // before 1970
      {-86400, 0, 0},
      {std::numeric_limits<std::int64_t>::max(), 999'999'999, top},
  };
  for (const auto& c : cases) {
    metadata m;
    m.mtime_sec = c.sec;
    m.mtime_nsec = c.nsec;
    EXPECT_EQ(modified_millis(m), c.millis) << c.sec;
  }
}

TEST(FsWalk, FileTestsFollowLinks) {
  temp_tree t;
  t.file("f");
  t.dir("d");
  t.link("to-d", "d");
  t.link("to-f", "f");
  t.link("broken", "nothing");
  struct {
    std::string rel;
    bool exists, dir, file;
  } cases[] = {{"f", true, false, true},    {"d", true, true, false},        {"to-d", true, true, false},
               {"to-f", true, false, true}, {"broken", false, false, false}, {"none", false, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(exists(t.path(c.rel)), c.exists) << c.rel;
    EXPECT_EQ(is_dir(t.path(c.rel)), c.dir) << c.rel;
    EXPECT_EQ(is_regular_file(t.path(c.rel)), c.file) << c.rel;
  }
  EXPECT_FALSE(exists(""));
  EXPECT_FALSE(exists(t.path("f") + std::string("\0", 1)));
}

}  // namespace
}  // namespace orvale::fs

namespace orvale::fs {
namespace {

TEST(FolderListing, MayHoldOnlyWhatSomeListedNameCouldFoldTo) {
  struct {
    std::vector<std::string_view> names;
    std::string_view wanted;
    bool may;
  } cases[] = {
      {{"a.mp3", "b.flac"}, "a.lrc", false},
      {{"a.mp3", "a.lrc"}, "a.lrc", true},
      {{"a.mp3", "A.LRC"}, "a.lrc", true},   // a disk that ignores case still finds a.lrc
      {{"a.mp3", "b.lrc"}, "a.lrc", false},  // another stem, all ASCII: cannot be it
      {{"a.mp3", "a.lrc.bak"}, "a.lrc", false},
      {{"a.mp3", "lrc"}, "a.lrc", false},
      {{"k.mp3", "k.\xE2\x84\xAArc"}, "k.krc", true},  // Kelvin sign: folds to k on some disks
      {{"歌.mp3", "歌.txt"}, "歌.txt", true},
      {{"歌.mp3", "曲.TXT"}, "歌.txt", true},  // not ASCII: judged by the extension only
      {{"歌.mp3", "曲.lrc"}, "歌.txt", false},
      {{"歌.mp3", "a.txt"}, "歌.txt", true},
      {{"a.mp3", "ä.lrc"}, "a.lrc", true},  // a non-ASCII name with the extension
      {{}, "a.lrc", false},
  };
  for (const auto& c : cases) {
    folder_listing listing(c.names);
    EXPECT_EQ(listing.may_hold(c.wanted), c.may) << c.wanted << " among " << c.names.size();
    EXPECT_EQ(listing.may_hold(c.wanted), c.may);  // asked again, from the index
  }
}

TEST(FsWalk, ListNamesGivesTheListingOrTheSystemText) {
  temp_tree t;
  t.file("d/b");
  t.file("d/.a");
  t.dir("d/c");
  auto names = list_names(t.path("d"));
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{".a", "b", "c"}));
  bool complete = false;
  ASSERT_TRUE(list_names(t.path("d"), complete).ok());
  EXPECT_TRUE(complete);  // only a listing read to its end may rule names out
  auto missing = list_names(t.path("none"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error_text(), "No such file or directory (os error 2)");
  EXPECT_FALSE(list_names(t.path("d/b")).ok());
}

TEST(FsWalk, ItemsCarryTheirFoldersListing) {
  temp_tree t;
  t.file("a/x.mp3");
  t.file("a/x.LRC");
  t.file("b/y.mp3");
  std::map<std::string, bool> lrc;
  ASSERT_TRUE(walk_files(t.root(), [&](const walk_item& item) {
                ASSERT_NE(item.listing(), nullptr);
                lrc[item.path()] = item.listing()->may_hold(std::string(item.name().substr(0, 1)) + ".lrc");
              }).ok());
  EXPECT_TRUE(lrc[t.path("a/x.mp3")]);
  EXPECT_FALSE(lrc[t.path("b/y.mp3")]);
}

}  // namespace
}  // namespace orvale::fs
