// File-system tests and folder listings over POSIX calls: folders are opened relative to their
// parent and listed through fdopendir; identities are (st_dev, st_ino).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/fs_platform.hpp"
#include "core/fs_walk.hpp"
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

int fd_of(std::intptr_t native) { return static_cast<int>(native); }

struct dir_closer {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using dir_handle = std::unique_ptr<DIR, dir_closer>;

// Reads the whole listing of the open folder `fd`. A failure part-way ends the listing; what was
// read stays, and `complete` turns false. False when the folder cannot be listed at all.
bool read_listing_fd(unique_fd fd, std::vector<platform::listed>& out, bool& complete) {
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
    platform::listed item;
    item.name = std::string(name);
    item.type = ent->d_type == DT_DIR   ? platform::listed_type::folder
                : ent->d_type == DT_REG ? platform::listed_type::regular
                                        : platform::listed_type::unknown;
    out.push_back(std::move(item));
  }
  return true;
}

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
  if (::fstatat(at, std::string(name).c_str(), &st, 0) != 0) return os_error(errno);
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
  unique_fd fd(::open(std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_error(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return os_error(errno);
  return open_folder{file(fd.release()), identity_of(st)};
}

std::optional<open_folder> open_sub(const open_folder& parent, std::string_view, std::string_view name,
                                    std::string_view) {
  unique_fd fd(::openat(fd_of(parent.handle.native()), std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return std::nullopt;
  return open_folder{file(fd.release()), identity_of(st)};
}

bool read_listing(const open_folder& folder, std::string_view, std::vector<listed>& out, bool& complete) {
  // A second descriptor for the listing, which moves the offset and closes what it is given.
  return read_listing_fd(unique_fd(::fcntl(fd_of(folder.handle.native()), F_DUPFD_CLOEXEC, 0)), out, complete);
}

result<void> list_path(std::string_view path, std::vector<listed>& out, bool& complete) {
  complete = false;
  if (paths::has_nul(path)) return make_error(nul_text);
  unique_fd fd(::open(std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_error(errno);
  read_listing_fd(std::move(fd), out, complete);
  return {};
}

dir_ref as_dir(const open_folder& folder, std::string_view path) {
  return dir_ref{false, folder.handle.native(), path};
}

}  // namespace platform

}  // namespace orvale::fs
