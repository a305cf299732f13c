#include "commands/local_files.hpp"

#include <algorithm>

#ifdef __linux__
#include <sys/sendfile.h>

#include <cerrno>

#include "shell/sealed_memfd.hpp"
#endif

#include "core/file.hpp"
#include "core/fs_walk.hpp"
#include "core/json_bytes.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"

namespace orvale::commands {

namespace {

// The existence test of both read commands, then the open. Only a regular file (links
// followed) is read: a folder, a FIFO, a socket or a device counts as no file, since reading
// one would block the worker or never end.
result<fs::file> open_regular_file(const std::string& path, std::string& file_name) {
  if (paths::has_nul(path)) return make_error(file_missing_text);
  auto info = fs::stat_path(path);
  if (!info.ok() || !info->is_regular) return make_error(file_missing_text);
  auto name = paths::final_name(path);
  file_name = name ? std::string(*name) : std::string("file");

  // The open does not wait should the entry turn into a FIFO after the test; the look at what
  // was opened then refuses it.
  auto fd = fs::open_read(path);
  if (!fd) return fd;
  auto opened = fd->info();
  if (!opened) return std::move(opened).take_error();
  if (!opened->is_regular) return make_error(file_missing_text);
  return fd;
}

#ifdef __linux__
// The first `wanted` bytes of `fd` (fewer where it ends) in a sealed memory file, copied by the
// kernel from the page cache: no buffer of ours to clear and fill, no second copy into a memory
// file. Nothing when the file system cannot do it; the caller then reads into a buffer.
std::optional<result<std::shared_ptr<const sealed_bytes>>> head_in_sealed_file(const fs::file& fd, std::size_t wanted) {
  const int source = static_cast<int>(fd.native());
  const int memory = memfd_create("orvale-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory < 0) return result<std::shared_ptr<const sealed_bytes>>(os_error(errno));
  std::shared_ptr<const sealed_bytes> held(new sealed_bytes{memory, 0}, [](const sealed_bytes* s) {
    ::close(s->fd);
    delete s;
  });
  off_t offset = 0;
  while (static_cast<std::size_t>(offset) < wanted) {
    ssize_t n = ::sendfile(memory, source, &offset, wanted - static_cast<std::size_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && offset == 0 && (errno == EINVAL || errno == ENOSYS)) return std::nullopt;
    if (n < 0) return result<std::shared_ptr<const sealed_bytes>>(os_error(errno));
    if (n == 0) break;
  }
  if (fcntl(memory, F_ADD_SEALS, shell::memfd_seals) != 0)
    return result<std::shared_ptr<const sealed_bytes>>(os_error(errno));
  const_cast<sealed_bytes*>(held.get())->size = static_cast<std::uint64_t>(offset);
  return result<std::shared_ptr<const sealed_bytes>>(std::move(held));
}
#endif

}  // namespace

payload local_file_bytes(const std::string& file_name, std::vector<std::uint8_t> bytes) {
  std::string json = "{\"fileName\":";
  json::append_string(json, file_name);
  json += '}';
  return payload{std::move(json), std::move(bytes)};
}

result<payload> read_local_file_head_bytes(const std::string& path, std::uint64_t max_bytes, bool sealed) {
  std::string file_name;
  auto opened = open_regular_file(path, file_name);
  if (!opened) return std::move(opened).take_error();
  fs::file fd = std::move(opened).value();

  std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(max_bytes, head_read_cap));
#ifdef __linux__
  if (sealed) {
    if (auto in_file = head_in_sealed_file(fd, wanted)) {
      if (!*in_file) return std::move(*in_file).take_error();
      payload p = local_file_bytes(file_name, {});
      p.bytes.reset();
      p.sealed = std::move(in_file->value());
      return p;
    }
  }
#else
  (void)sealed;
#endif
  std::vector<std::uint8_t> buffer;
  if (wanted > 0) {
    try {
      buffer.resize(wanted);
    } catch (const std::bad_alloc&) {
      return make_error("out of memory");
    }
    auto n = fd.read_some(buffer.data(), wanted);
    if (!n) return std::move(n).take_error();
    buffer.resize(*n);
  }
  return local_file_bytes(file_name, std::move(buffer));
}

result<payload> read_local_file_bytes(const std::string& path) {
  std::string file_name;
  auto opened = open_regular_file(path, file_name);
  if (!opened) return std::move(opened).take_error();
  fs::file fd = std::move(opened).value();

  auto size = fd.size();
  if (!size) return std::move(size).take_error();
  std::vector<std::uint8_t> buffer;
  std::size_t used = 0;
  try {
    buffer.resize(static_cast<std::size_t>(*size));
    while (true) {
      if (used == buffer.size()) {
        // Full at the reported size: most files end here; look for more before growing.
        std::uint8_t probe[65536];
        auto n = fd.read_some(probe, sizeof probe);
        if (!n) return std::move(n).take_error();
        if (*n == 0) break;
        buffer.resize(std::max(buffer.size() * 2, used + *n));
        std::copy(probe, probe + *n, buffer.begin() + static_cast<std::ptrdiff_t>(used));
        used += *n;
        continue;
      }
      auto n = fd.read_some(buffer.data() + used, buffer.size() - used);
      if (!n) return std::move(n).take_error();
      if (*n == 0) break;
      used += *n;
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
  auto opened = opener.open(paths::native_path(path));
  if (!opened) return std::move(opened).take_error();
  return nlohmann::ordered_json(nullptr);
}

result<nlohmann::ordered_json> open_parent_directory(shell::opener& opener, const std::string& path) {
  if (paths::has_nul(path)) return make_error(nul_in_path_text);
  auto parent = paths::parent(path);
  if (!parent) return make_error(no_parent_text);
  auto opened = opener.open(paths::native_path(*parent));
  if (!opened) return std::move(opened).take_error();
  return nlohmann::ordered_json(nullptr);
}

}  // namespace orvale::commands
