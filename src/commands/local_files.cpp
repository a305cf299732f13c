#include "commands/local_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/json_bytes.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/unique_fd.hpp"

namespace orvale::commands {

namespace {

// One read request, retried only when a signal interrupted it before anything was read.
ssize_t read_once(int fd, void* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// The existence test of both read commands, then the open. Only a regular file (links
// followed) is read: a folder, a FIFO, a socket or a device counts as no file, since reading
// one would block the worker or never end.
result<unique_fd> open_regular_file(const std::string& path, std::string& file_name) {
  if (paths::has_nul(path)) return make_error(file_missing_text);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return make_error(file_missing_text);
  }
  auto name = paths::final_name(path);
  file_name = name ? std::string(*name) : std::string("file");

  // O_NONBLOCK: should the entry turn into a FIFO after the test, the open does not wait for a
  // writer; the check below then refuses it.
  unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return os_error(errno);
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0) return os_error(errno);
  if (!S_ISREG(opened.st_mode)) return make_error(file_missing_text);
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

payload local_file_bytes(const std::string& file_name, std::vector<std::uint8_t> bytes) {
  std::string json = "{\"fileName\":";
  json::append_string(json, file_name);
  json += '}';
  return payload{std::move(json), std::move(bytes)};
}

result<payload> read_local_file_head_bytes(const std::string& path, std::uint64_t max_bytes) {
  std::string file_name;
  auto opened = open_regular_file(path, file_name);
  if (!opened) return std::move(opened).take_error();
  unique_fd fd = std::move(opened).value();

  std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(max_bytes, head_read_cap));
  std::vector<std::uint8_t> buffer;
  if (wanted > 0) {
    try {
      buffer.resize(wanted);
    } catch (const std::bad_alloc&) {
      return make_error("out of memory");
    }
    ssize_t n = read_once(fd.get(), buffer.data(), wanted);
    if (n < 0) return os_error(errno);
    buffer.resize(static_cast<std::size_t>(n));
  }
  return local_file_bytes(file_name, std::move(buffer));
}

result<payload> read_local_file_bytes(const std::string& path) {
  std::string file_name;
  auto opened = open_regular_file(path, file_name);
  if (!opened) return std::move(opened).take_error();
  unique_fd fd = std::move(opened).value();

  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return os_error(errno);
  std::vector<std::uint8_t> buffer;
  std::size_t used = 0;
  try {
    buffer.resize(static_cast<std::size_t>(info.st_size));
    while (true) {
      if (used == buffer.size()) {
        // Full at the reported size: most files end here; look for more before growing.
        std::uint8_t probe[65536];
        ssize_t n = read_once(fd.get(), probe, sizeof probe);
        if (n < 0) return os_error(errno);
        if (n == 0) break;
        buffer.resize(std::max(buffer.size() * 2, used + static_cast<std::size_t>(n)));
        std::copy(probe, probe + n, buffer.begin() + static_cast<std::ptrdiff_t>(used));
        used += static_cast<std::size_t>(n);
        continue;
      }
      ssize_t n = read_once(fd.get(), buffer.data() + used, buffer.size() - used);
      if (n < 0) return os_error(errno);
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
    buffer.resize(used);
  } catch (const std::bad_alloc&) {
    return make_error("out of memory");
  } catch (const std::length_error&) {
    return make_error("out of memory");
  }
  return local_file_bytes(file_name, std::move(buffer));
}

result<nlohmann::ordered_json> open_path(shell::opener& opener, const std::string& path) {
  if (paths::has_nul(path)) return make_error(nul_in_path_text);
  auto opened = opener.open(path);
  if (!opened) return std::move(opened).take_error();
  return nlohmann::ordered_json(nullptr);
}

result<nlohmann::ordered_json> open_parent_directory(shell::opener& opener,
                                                     const std::string& path) {
  if (paths::has_nul(path)) return make_error(nul_in_path_text);
  auto parent = paths::parent(path);
  if (!parent) return make_error(no_parent_text);
  auto opened = opener.open(std::string(*parent));
  if (!opened) return std::move(opened).take_error();
  return nlohmann::ordered_json(nullptr);
}

}  // namespace orvale::commands
