#include "shell/scripted/logging_opener.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/os_error.hpp"
#include "core/unique_fd.hpp"

namespace orvale::shell {

result<void> logging_opener::open(const std::filesystem::path& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) return os_error(errno);

  std::string line = target.string();
  line += '\n';
  std::lock_guard lock(mutex_);
  unique_fd fd(::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd) return os_error(errno);
  return write_all(fd.get(), line);
}

}  // namespace orvale::shell
