// Saving over a chosen path on Linux: the new content goes to a temporary beside the target,
// which is then renamed over it; its permission bits follow the old file or the umask.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "commands/downloads.hpp"
#include "commands/downloads_platform.hpp"
#include "core/fs_walk.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/unique_fd.hpp"

namespace orvale::commands {

namespace {

// The file a save over `target` finally replaces: a link to a file is written through, as an
// ordinary open for writing would.
std::string replacement_target(const std::string& target) {
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(target.c_str(), nullptr), &::free);
    if (real) return real.get();
  }
  return target;
}

// The permission bits a newly created file gets under the process's umask. Read from /proc:
// setting the umask to learn it would race with files created meanwhile on other threads.
mode_t default_file_mode() {
  static const mode_t mode = [] {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) {
        mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        break;
      }
    }
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Writes `bytes` straight into `destination`, created or emptied first. A file this call
// created is removed again when the write fails.
result<void> write_in_place(const std::string& destination, const std::vector<std::uint8_t>& bytes) {
  bool existed = ::access(destination.c_str(), F_OK) == 0;
  unique_fd place(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
  if (!place) return os_error(errno);
  created_file file(destination, fs::file(place.release()));
  auto written = file.file().write_all(bytes.data(), bytes.size());
  if (written) written = file.close();
  if (!written && !existed) {
    (void)file.close();
    ::unlink(destination.c_str());
  }
  return written;
}

// The new content waits beside the target as ".{name}.part-XXXXXX" (the last six made unique
// by mkostemp); a long name is cut, at a character boundary, so that the whole still fits.
constexpr std::size_t name_max = NAME_MAX;
constexpr std::string_view part_suffix = ".part-";
constexpr std::size_t unique_letters = 6;

std::string temporary_prefix(std::string_view name) {
  const std::size_t room = name_max - 1 - part_suffix.size() - unique_letters;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string prefix = ".";
  prefix.append(name).append(part_suffix);
  return prefix;
}

// The temporaries this process is writing now: never taken for leftovers.
std::mutex in_flight_mutex;
std::set<std::string> in_flight;

class in_flight_temporary {
 public:
  explicit in_flight_temporary(std::string path) : path_(std::move(path)) {
    std::lock_guard lock(in_flight_mutex);
    in_flight.insert(path_);
  }
  in_flight_temporary(const in_flight_temporary&) = delete;
  in_flight_temporary& operator=(const in_flight_temporary&) = delete;
  ~in_flight_temporary() {
    std::lock_guard lock(in_flight_mutex);
    in_flight.erase(path_);
  }

 private:
  std::string path_;
};

bool is_unique_letters(std::string_view text) {
  if (text.size() != unique_letters) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A save that ended before its rename (a crash, a lost power) left its temporary beside the
// target; the next save of that name removes it. Only regular files of exactly that form go.
void remove_left_temporaries(const std::string& folder, const std::string& prefix) {
  auto names = fs::list_names(folder);
  if (!names) return;
  std::lock_guard lock(in_flight_mutex);
  for (const std::string& name : names.value()) {
    if (name.size() != prefix.size() + unique_letters || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!is_unique_letters(std::string_view(name).substr(prefix.size()))) continue;
    const std::string path = paths::join(folder, name);
    struct stat info;
    if (in_flight.count(path) || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    ::unlink(path.c_str());
  }
}

// Writes `bytes` to `target`, replacing what is there only after the whole content is on disk:
// the content goes to a new file beside it, which is then renamed over the target. Only where
// the folder refuses that (a shared folder with the sticky bit, a folder the user may not
// write) is the file written in place; any other failure (a full disk, an exhausted quota)
// leaves the old file as it was.
}  // namespace

namespace platform {

result<void> make_download_folder(const std::string& directory) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) return os_error(ec.value());
  return {};
}

result<void> replace_file(const std::string& target, const std::vector<std::uint8_t>& bytes) {
  std::string destination = replacement_target(target);
  // Renaming over a file needs only the folder's permission: a file the user may not write is
  // refused here, as writing to it in place would be.
  struct stat existing;
  if (::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) {
    return os_error(errno);
  }
  std::string folder = std::string(paths::parent(destination).value_or("."));
  if (folder.empty()) folder = ".";
  auto name = paths::final_name(destination);
  const std::string prefix = temporary_prefix(name.value_or("download"));
  remove_left_temporaries(folder, prefix);
  std::string temp = paths::join(folder, prefix + std::string(unique_letters, 'X'));
  unique_fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) {
    const int code = errno;
    // The folder takes no new names, so no rename into it could succeed either.
    if (code == EACCES || code == EPERM) return write_in_place(destination, bytes);
    return os_error(code);
  }
  in_flight_temporary writing(temp);
  created_file file(temp, fs::file(fd.release()));
  struct stat old;
  mode_t mode = ::stat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                    ? (old.st_mode & 07777)
                    : default_file_mode();
  ::fchmod(static_cast<int>(file.file().native()), mode);
  // On disk before it takes the old file's place, so that a crash cannot leave it empty.
  auto written = file.file().write_all(bytes.data(), bytes.size());
  if (written) written = file.file().sync();
  if (written) written = file.close();
  if (!written) {
    (void)file.close();
    ::unlink(temp.c_str());
  }
  if (!written) return written;
  if (::rename(temp.c_str(), destination.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    // A file of someone else in a shared folder with the sticky bit may be written but not
    // renamed over: write it in place, as the user asked.
    if (code == EPERM || code == EACCES) return write_in_place(destination, bytes);
    return os_error(code);
  }
  return {};
}

}  // namespace platform

}  // namespace orvale::commands
