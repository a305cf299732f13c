// Bytes handed between the shell and its web processes in an anonymous memory file, sealed
// against any change before it leaves: it travels over the engine's own connection only, and no
// other program can open it. Linux only; used by the shell and by its web-process extension.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace orvale::shell {

inline constexpr int memfd_seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// A sealed memory file holding `size` bytes from `data`, or -1 with errno set.
inline int sealed_memfd(const void* data, std::size_t size) {
  int fd = memfd_create("orvale-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int saved = n < 0 ? errno : EIO;
      close(fd);
      errno = saved;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, memfd_seals) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// True when `fd` is a sealed memory file of exactly `size` bytes: what the other side sends, and
// nothing anyone could still change or resize while it is read.
inline bool is_sealed_memfd(int fd, std::uint64_t size) {
  const int seals = fcntl(fd, F_GET_SEALS);
  struct stat st {};
  return seals >= 0 && (seals & memfd_seals) == memfd_seals && fstat(fd, &st) == 0 &&
         static_cast<std::uint64_t>(st.st_size) == size;
}

// Reads the `size` bytes of a sealed memory file into `out` (one copy); false when it cannot.
inline bool read_sealed_memfd(int fd, void* out, std::uint64_t size) {
  std::uint64_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, static_cast<char*>(out) + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace orvale::shell
