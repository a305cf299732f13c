// Saving over a chosen path on Linux: the new content goes to a temporary beside the target,
// which is then renamed over it; its permission bits follow the old file or the umask.
#include <fcntl.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "commands/downloads.hpp"
#include "commands/downloads_platform.hpp"
#include "core/file.hpp"
#include "core/fs_walk.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"

namespace orvale::commands {

namespace {

int fd_of(const fs::file& file) { return static_cast<int>(file.native()); }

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
result<void> write_in_place(const std::string& destination, const request_bytes& bytes) {
  bool existed = ::access(destination.c_str(), F_OK) == 0;
  fs::file place(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
  if (!place) return os_error(errno);
  created_file file(destination, std::move(place));
  auto written = write_bytes(file.file(), bytes);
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

bool is_unique_letters(std::string_view text) {
  if (text.size() != unique_letters) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A temporary whose content has not changed for this long belongs to no save that is still
// running: a save writes from memory, in one go, and renames right after.
constexpr std::int64_t left_temporary_age_seconds = 60 * 60;

// A save that ended before its rename (a crash, a lost power) left its temporary beside the
// target; the next save of that name removes it. Only what a save of this program leaves goes:
// a regular file of exactly that name form, owned by this user, unchanged for an hour, and not
// locked (a save holds a lock on its temporary while it writes, in any process).
void remove_left_temporaries(const std::string& folder, const std::string& prefix) {
  auto names = fs::list_names(folder);
  if (!names) return;
  fs::file dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return;
  const std::int64_t now = static_cast<std::int64_t>(::time(nullptr));
  for (const std::string& name : names.value()) {
    if (name.size() != prefix.size() + unique_letters || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!is_unique_letters(std::string_view(name).substr(prefix.size()))) continue;
    fs::file left(::openat(fd_of(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!left) continue;
    struct stat info;
    if (::fstat(fd_of(left), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (now - static_cast<std::int64_t>(info.st_mtim.tv_sec) < left_temporary_age_seconds) continue;
    if (::flock(fd_of(left), LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it
    // Still the file that was looked at, not one renamed to that name meanwhile.
    struct stat now_there;
    if (::fstatat(fd_of(dir), name.c_str(), &now_there, AT_SYMLINK_NOFOLLOW) != 0 || now_there.st_dev != info.st_dev ||
        now_there.st_ino != info.st_ino)
      continue;
    ::unlinkat(fd_of(dir), name.c_str(), 0);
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

result<void> replace_file(const std::string& target, const request_bytes& bytes, durability durable) {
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
  fs::file fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) {
    const int code = errno;
    // The folder takes no new names, so no rename into it could succeed either.
    if (code == EACCES || code == EPERM) return write_in_place(destination, bytes);
    return os_error(code);
  }
  // Locked until it has taken the target's place (the second descriptor keeps the lock past the
  // close that reports write failures): a cleaner in another save, of any process, passes it over.
  (void)::flock(fd_of(fd), LOCK_EX | LOCK_NB);
  const fs::file lock_holder(::fcntl(fd_of(fd), F_DUPFD_CLOEXEC, 0));
  created_file file(temp, std::move(fd));
  // The old file's permissions, except set-user-ID and set-group-ID: new content never inherits
  // the right to run as the old file's owner or group.
  struct stat old;
  mode_t mode = ::stat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                    ? (old.st_mode & 07777 & ~(S_ISUID | S_ISGID))
                    : default_file_mode();
  ::fchmod(fd_of(file.file()), mode);
  // On disk before it takes the old file's place, so that a crash cannot leave it empty.
  auto written = write_bytes(file.file(), bytes);
  if (written && durable == durability::flushed) written = file.file().sync();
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
