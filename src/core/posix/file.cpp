// The file layer over POSIX descriptors.
#include "core/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/os_error.hpp"
#include "core/paths.hpp"

namespace orvale::fs {

namespace {

// Returned before any system call: c_str() would end at the first NUL, so "a\0b" would otherwise
// open "a".
constexpr const char* nul_text = "file name contained an unexpected NUL byte";

int fd_of(std::intptr_t native) { return static_cast<int>(native); }

// `kind` may be null. It starts as `other`, so a NUL in the path and any errno but EEXIST and
// ENOENT report that; it means nothing after a success. The mode 0666 counts only with O_CREAT and
// is cut by the umask.
result<file> open_with(std::string_view path, int flags, failure_kind* kind) {
  if (kind) *kind = failure_kind::other;
  if (paths::has_nul(path)) return make_error(nul_text);
  const std::string text(path);
  int fd;
  do {
    fd = ::open(text.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int code = errno;
    if (kind && code == EEXIST) *kind = failure_kind::exists;
    if (kind && code == ENOENT) *kind = failure_kind::not_found;
    return os_error(code);
  }
  return file(fd);
}

}  // namespace

bool is_device_name(std::string_view) { return false; }

// Storing `invalid` makes a second reset harmless; without it, the same number could by then
// belong to another open file.
void file::reset() noexcept {
  if (native_ != invalid) ::close(fd_of(native_));
  native_ = invalid;
}

// One read only: it may bring fewer bytes than asked, and 0 for a non-zero `size` means the end of
// the file.
result<std::size_t> file::read_some(void* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd_of(native_), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return os_error(errno);
  return static_cast<std::size_t>(n);
}

// pread leaves the descriptor's own offset alone. The loop makes a short count mean the end of the
// file: 100 bytes asked at offset 50 of a 120-byte file give 70, then 0, so 70 is returned.
result<std::size_t> file::read_at(void* buffer, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_of(native_), bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// On an error the bytes of earlier rounds stay written, and the caller is not told how many.
result<void> file::write_all(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    // Linux moves slightly under 2 GiB per call at most, so 3 GiB takes at least three rounds
    // here.
    const std::size_t chunk = std::min<std::size_t>(size - done, std::size_t{1} << 30);
    const ssize_t n = ::write(fd_of(native_), bytes + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // No progress and no errno to report: going round again could loop forever.
    if (n == 0) return os_error(EIO);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

result<std::uint64_t> file::size() const {
  struct stat info;
  if (::fstat(fd_of(native_), &info) != 0) return os_error(errno);
  return info.st_size < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(info.st_size);
}

result<void> file::sync() {
  if (::fsync(fd_of(native_)) != 0) return os_error(errno);
  return {};
}

// The last write may fail only here. An interrupted close has closed the descriptor all the same
// on Linux, so it is no failure.
result<void> file::close() {
  const int fd = fd_of(release());
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return os_error(errno);
  return {};
}

namespace {

// O_NONBLOCK only for the open: should the entry be a FIFO, the open does not wait for a writer.
result<file> blocking_again(result<file> opened) {
  if (opened.ok()) {
    const int fd = fd_of(opened->native());
    const int flags = ::fcntl(fd, F_GETFL);
    // Only this flag is cleared; the other status flags are written back as read.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return opened;
}

}  // namespace

result<file> open_read(std::string_view path) {
  return blocking_again(open_with(path, O_RDONLY | O_NONBLOCK, nullptr));
}

// With `dir.plain` the name is itself the path to open; otherwise it is resolved against the open
// folder.
result<file> open_read_at(dir_ref dir, std::string_view name) {
  if (dir.plain) return open_read(name);
  if (paths::has_nul(name)) return make_error(nul_text);
  int fd;
  do {
    fd = ::openat(fd_of(dir.native), std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error(errno);
  return blocking_again(file(fd));
}

// The type is checked on the opened descriptor, so the entry cannot be swapped between check and
// use. Symbolic links are followed. `meta` is written only on success.
result<file> open_regular_at(dir_ref dir, std::string_view name, metadata& meta) {
  if (paths::has_nul(name)) return make_error(nul_text);
  const int at = dir.plain ? AT_FDCWD : fd_of(dir.native);
  int fd;
  do {
    // O_NONBLOCK stays: it changes nothing for a regular file, and anything else is refused.
    fd = ::openat(at, std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error(errno);
  file opened(fd);
  auto info = opened.info();
  if (!info) return std::move(info).take_error();
  if (!info->is_regular) return os_error(EINVAL);
  meta = *info;
  return opened;
}

// O_EXCL makes the test and the creation one step; an existing entry, even a dangling link, gives
// `exists`.
result<file> create_new(std::string_view path, failure_kind* kind) {
  return open_with(path, O_WRONLY | O_CREAT | O_EXCL, kind);
}

// Old content is gone once the open succeeds, before any write.
result<file> create_or_truncate(std::string_view path) {
  return open_with(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
}

result<file> open_append(std::string_view path) { return open_with(path, O_WRONLY | O_CREAT | O_APPEND, nullptr); }

// Makes one level only: a missing parent gives `not_found`, an existing entry of any type
// `exists`.
result<void> make_dir(std::string_view path, failure_kind* kind) {
  if (kind) *kind = failure_kind::other;
  if (paths::has_nul(path)) return make_error(nul_text);
  if (::mkdir(std::string(path).c_str(), 0777) == 0) return {};
  const int code = errno;
  if (kind && code == EEXIST) *kind = failure_kind::exists;
  if (kind && code == ENOENT) *kind = failure_kind::not_found;
  return os_error(code);
}

// False for every failure, a missing file included; a symbolic link is removed itself, not its
// target.
bool remove_file(std::string_view path) { return !paths::has_nul(path) && ::unlink(std::string(path).c_str()) == 0; }

}  // namespace orvale::fs
