#include "shell/scripted/logging_opener.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/os_error.hpp"

namespace orvale::shell {

result<void> logging_opener::open(const std::filesystem::path& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) return os_error(errno);

  std::string line = target.string();
  line += '\n';
  std::lock_guard lock(mutex_);
  int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(errno);
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return os_error(code);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return {};
}

}  // namespace orvale::shell
