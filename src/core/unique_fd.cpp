/*
 * Writes a whole buffer through repeated write() calls, each continuing where the last one
 * stopped.
 */
#include "core/unique_fd.hpp"

#include <algorithm>

namespace orvale {

result<void> write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const std::size_t chunk = std::min<std::size_t>(size - done, std::size_t{1} << 30);
    const ssize_t n = ::write(fd, bytes + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // Zero bytes accepted means no progress; reporting EIO keeps the loop from spinning forever.
    if (n == 0) return os_error(EIO);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace orvale
