// The playing song's cache on Linux: the XDG cache folder, process ids as kill(2) knows them, and
// a folder of mode 0700 for each process's files.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "commands/downloads_platform.hpp"
#include "commands/playing_cache_platform.hpp"
#include "core/file.hpp"
#include "core/fs_walk.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"

namespace orvale::commands::platform {

namespace {

bool absolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

result<std::string> user_cache_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (absolute(cache)) return std::string(cache);
  const char* home = std::getenv("HOME");
  if (absolute(home)) return paths::join(home, ".cache");
  return make_error("no cache folder: neither XDG_CACHE_HOME nor HOME is an absolute path");
}

std::uint64_t own_process_id() { return static_cast<std::uint64_t>(::getpid()); }

bool process_has_ended(std::uint64_t pid) {
  // 0 and what does not fit a process id would name a process group or every process.
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

result<void> make_private_folder(const std::string& path) {
  // The parents as the download folder's: something other than a folder on the way is "not a
  // folder", also when it is the last of them.
  if (auto parent = paths::parent(path); parent && !parent->empty()) {
    auto parents = make_download_folder(std::string(*parent));
    if (!parents) return parents;
  }
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  const int code = errno;
  if (code == EEXIST && fs::is_dir(path)) return {};
  return os_error(code);
}

}  // namespace orvale::commands::platform
