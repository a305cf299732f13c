// File-system tests and folder listings over Linux calls: folders are opened relative to their
// parent and listed with getdents64; identities are (st_dev, st_ino).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "core/fs_platform.hpp"
#include "core/fs_walk.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"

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

int fd_of(std::intptr_t native) { return static_cast<int>(native); }

// Reads the whole listing of the open folder `fd` (whose offset is at its start) straight from
// the kernel's records, which tell each name's type. A failure part-way ends the listing; what
// was read stays, and `complete` stays false.
void read_listing_fd(int fd, platform::listing& out) {
  out.clear();
  if (out.scratch.size() < 32 * 1024) out.scratch.resize(32 * 1024);
  for (;;) {
    ssize_t got;
    do {
      got = ::getdents64(fd, out.scratch.data(), out.scratch.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return;  // a failure that ends the listing
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* ent = reinterpret_cast<const struct dirent64*>(out.scratch.data() + at);
      at += ent->d_reclen;
      std::string_view name(ent->d_name);
      if (name == "." || name == "..") continue;
      out.add(name, ent->d_type == DT_DIR   ? platform::listed_type::folder
                    : ent->d_type == DT_REG ? platform::listed_type::regular
                                            : platform::listed_type::unknown);
    }
  }
  out.complete = true;
}

// A NUL-terminated copy of a name for the system calls; names are at most NAME_MAX bytes, so a
// name costs no allocation.
class c_name {
 public:
  explicit c_name(std::string_view name) {
    if (name.size() < sizeof small_) {
      std::memcpy(small_, name.data(), name.size());
      small_[name.size()] = '\0';
      text_ = small_;
    } else {
      large_.assign(name);
      text_ = large_.c_str();
    }
  }
  const char* c_str() const { return text_; }

 private:
  char small_[256];
  std::string large_;
  const char* text_;
};

platform::identity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

result<metadata> stat_path(std::string_view path) {
  if (paths::has_nul(path)) return make_error(nul_text);
  struct stat st;
  if (::stat(std::string(path).c_str(), &st) != 0) return os_error(errno);
  return from_stat(st);
}

result<metadata> stat_at(dir_ref dir, std::string_view name) {
  if (paths::has_nul(name)) return make_error(nul_text);
  struct stat st;
  const int at = dir.plain ? AT_FDCWD : fd_of(dir.native);
  if (::fstatat(at, c_name(name).c_str(), &st, 0) != 0) return os_error(errno);
  return from_stat(st);
}

result<metadata> file::info() const {
  struct stat st;
  if (::fstat(fd_of(native_), &st) != 0) return os_error(errno);
  return from_stat(st);
}

namespace platform {

result<open_folder> open_start(std::string_view path) {
  if (paths::has_nul(path)) return make_error(nul_text);
  file fd(::open(std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_error(errno);
  struct stat st;
  if (::fstat(fd_of(fd.native()), &st) != 0) return os_error(errno);
  return open_folder{std::move(fd), identity_of(st)};
}

std::optional<open_folder> open_sub(const open_folder& parent, std::string_view, std::string_view name,
                                    std::string_view) {
  file fd(::openat(fd_of(parent.handle.native()), c_name(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st;
  if (::fstat(fd_of(fd.native()), &st) != 0) return std::nullopt;
  return open_folder{std::move(fd), identity_of(st)};
}

std::optional<open_folder> open_parent(const open_folder& child, std::string_view) {
  return open_sub(child, {}, "..", {});
}

bool read_listing(const open_folder& folder, std::string_view, listing& out) {
  read_listing_fd(fd_of(folder.handle.native()), out);
  return true;
}

result<void> list_path(std::string_view path, listing& out) {
  out.clear();
  if (paths::has_nul(path)) return make_error(nul_text);
  file fd(::open(std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_error(errno);
  read_listing_fd(fd_of(fd.native()), out);
  return {};
}

dir_ref as_dir(const open_folder& folder, std::string_view path) {
  return dir_ref{false, folder.handle.native(), path};
}

}  // namespace platform

}  // namespace orvale::fs
