#include "core/fs_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/unique_fd.hpp"

namespace orvale::fs {

namespace {

// A text with a NUL byte cannot name anything here; the file layer refuses it before any call.
constexpr const char* nul_text = "file name contained an unexpected NUL byte";

metadata from_stat(const struct stat& st) {
  metadata m;
  m.is_dir = S_ISDIR(st.st_mode);
  m.is_regular = S_ISREG(st.st_mode);
  m.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  m.mtime_sec = st.st_mtim.tv_sec;
  m.mtime_nsec = st.st_mtim.tv_nsec;
  m.dev = static_cast<std::uint64_t>(st.st_dev);
  m.ino = static_cast<std::uint64_t>(st.st_ino);
  return m;
}

struct listed {
  std::string name;
  unsigned char type;
};

struct dir_closer {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using dir_handle = std::unique_ptr<DIR, dir_closer>;

// Reads the whole listing of the open folder `fd`. A failure part-way ends the listing; what was
// read stays, and `complete` turns false. False when the folder cannot be listed at all.
bool read_listing(unique_fd fd, std::vector<listed>& out, bool& complete) {
  complete = false;
  dir_handle dir(::fdopendir(fd.get()));
  if (!dir) return false;
  fd.release();  // the listing owns it now
  for (;;) {
    errno = 0;
    struct dirent* ent = ::readdir(dir.get());
    if (!ent) {  // the end of the listing, or a failure that ends it
      complete = errno == 0;
      break;
    }
    std::string_view name(ent->d_name);
    if (name == "." || name == "..") continue;
    out.push_back(listed{std::string(name), ent->d_type});
  }
  return true;
}

// A second descriptor of the open folder `fd` for its listing, which moves the offset and
// closes what it is given.
unique_fd for_listing(int fd) { return unique_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

using identity = std::pair<std::uint64_t, std::uint64_t>;

}  // namespace

result<metadata> stat_path(std::string_view path) {
  if (paths::has_nul(path)) return make_error(nul_text);
  struct stat st;
  if (::stat(std::string(path).c_str(), &st) != 0) return os_error(errno);
  return from_stat(st);
}

result<metadata> stat_at(int dir_fd, std::string_view name) {
  if (paths::has_nul(name)) return make_error(nul_text);
  struct stat st;
  if (::fstatat(dir_fd, std::string(name).c_str(), &st, 0) != 0) return os_error(errno);
  return from_stat(st);
}

bool exists(std::string_view path) { return stat_path(path).ok(); }

bool is_dir(std::string_view path) {
  auto m = stat_path(path);
  return m.ok() && m->is_dir;
}

bool is_regular_file(std::string_view path) {
  auto m = stat_path(path);
  return m.ok() && m->is_regular;
}

std::uint64_t modified_millis(const metadata& meta) {
  if (meta.mtime_sec < 0) return 0;
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  auto secs = static_cast<std::uint64_t>(meta.mtime_sec);
  std::uint64_t millis_part = static_cast<std::uint64_t>(meta.mtime_nsec) / 1'000'000;
  if (secs > (top - millis_part) / 1000) return top;
  return secs * 1000 + millis_part;
}

namespace {

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Whether some folding of names could make `listed` end like `wanted`: both have an extension,
// and the two are equal ignoring ASCII case or one of them is not ASCII. ("." never folds.)
bool extensions_may_meet(std::string_view listed, std::string_view wanted) {
  std::size_t a = listed.rfind('.');
  std::size_t b = wanted.rfind('.');
  if (a == std::string_view::npos || b == std::string_view::npos) return false;
  std::string_view x = listed.substr(a + 1);
  std::string_view y = wanted.substr(b + 1);
  if (!is_ascii(x) || !is_ascii(y)) return true;
  return ascii_lower(x) == ascii_lower(y);
}

}  // namespace

bool folder_listing::may_hold(std::string_view name) const {
  if (!indexed_) {
    indexed_ = true;
    for (std::string_view listed : names_) {
      if (is_ascii(listed)) {
        ascii_lower_.insert(ascii_lower(listed));
      } else {
        non_ascii_.push_back(listed);
      }
    }
  }
  if (is_ascii(name)) {
    if (ascii_lower_.count(ascii_lower(name))) return true;
  } else {
    for (std::string_view listed : names_)
      if (is_ascii(listed) && extensions_may_meet(listed, name)) return true;
  }
  for (std::string_view listed : non_ascii_)
    if (extensions_may_meet(listed, name)) return true;
  return false;
}

walk_item::walk_item(int dir_fd, std::string_view folder, std::string_view name,
                     std::span<const std::string> branch, std::optional<metadata> known,
                     bool known_failed, const folder_listing* listing)
    : dir_fd_(dir_fd),
      folder_(folder),
      name_(name),
      branch_(branch),
      meta_(std::move(known)),
      tried_(meta_.has_value() || known_failed),
      listing_(listing) {}

std::string walk_item::path() const { return paths::join(folder_, name_); }

const metadata* walk_item::meta() const {
  if (!tried_) {
    tried_ = true;
    auto m = stat_at(dir_fd_, name_);
    if (m.ok()) meta_ = *m;
  }
  return meta_ ? &*meta_ : nullptr;
}

result<std::vector<std::string>> list_names(std::string_view folder) {
  bool complete = false;
  return list_names(folder, complete);
}

result<std::vector<std::string>> list_names(std::string_view folder, bool& complete) {
  complete = false;
  if (paths::has_nul(folder)) return make_error(nul_text);
  unique_fd fd(::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_error(errno);
  std::vector<listed> names;
  read_listing(std::move(fd), names, complete);
  std::vector<std::string> out;
  out.reserve(names.size());
  for (auto& item : names) out.push_back(std::move(item.name));
  return out;
}

result<void> walk_files(std::string_view start, const walk_visitor& visit) {
  // Each folder on the current branch stays open, and a sub-folder is opened relative to its
  // parent: the length of the full path never matters, however deep the tree goes.
  struct frame {
    std::string path;
    identity id;
    unique_fd fd;
    std::vector<std::string> folders;  // sub-folders still to enter, in listing order
    std::size_t next = 0;
  };

  std::vector<frame> stack;
  std::set<identity> open_branch;  // identities of the folders on the current branch
  std::vector<std::string> branch;  // names from the start folder down to the top frame

  // Lists the opened folder, visits its files and pushes its frame.
  auto enter = [&](std::string path, unique_fd fd, identity id) {
    std::vector<listed> names;
    bool complete = false;
    frame f{std::move(path), id, std::move(fd), {}, 0};
    const int dfd = f.fd.get();
    if (read_listing(for_listing(dfd), names, complete)) {
      std::vector<std::string_view> all_names;
      all_names.reserve(names.size());
      for (const listed& item : names) all_names.push_back(item.name);
      folder_listing listing(all_names);
      // A listing that ended early cannot tell which names are missing: lookups then ask the disk.
      const folder_listing* known_names = complete ? &listing : nullptr;
      for (const listed& item : names) {
        if (item.type == DT_DIR) {
          f.folders.push_back(item.name);
          continue;
        }
        if (item.type == DT_REG) {
          visit(walk_item(dfd, f.path, item.name, branch, std::nullopt, false, known_names));
          continue;
        }
        // A link, or a file system that does not report types: look with links followed.
        auto m = stat_at(dfd, item.name);
        if (m.ok() && m->is_dir) {
          f.folders.push_back(item.name);
          continue;
        }
        std::optional<metadata> known;
        if (m.ok()) known = *m;
        visit(walk_item(dfd, f.path, item.name, branch, std::move(known), !m.ok(), known_names));
      }
    }
    open_branch.insert(id);
    stack.push_back(std::move(f));
  };

  if (paths::has_nul(start)) return make_error(nul_text);
  std::string start_text(start);
  unique_fd fd(::open(start_text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_error(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return os_error(errno);
  enter(std::move(start_text), std::move(fd),
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});

  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next == top.folders.size()) {
      open_branch.erase(top.id);
      stack.pop_back();
      if (!branch.empty()) branch.pop_back();
      continue;
    }
    const std::string& name = top.folders[top.next++];
    unique_fd sub_fd(::openat(top.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sub_fd) continue;  // cannot be listed: contributes nothing
    if (::fstat(sub_fd.get(), &st) != 0) continue;
    identity id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (open_branch.count(id)) continue;  // a link back up the branch
    std::string sub = paths::join(top.path, name);
    branch.push_back(name);
    enter(std::move(sub), std::move(sub_fd), id);  // may reallocate `stack`: `top` is dead now
  }
  return {};
}

}  // namespace orvale::fs
