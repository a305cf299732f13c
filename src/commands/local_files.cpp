#include "commands/local_files.hpp"

#include <algorithm>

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
  fs::file fd = std::move(opened).value();

  std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(max_bytes, head_read_cap));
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

result<nlohmann::ordered_json> open_parent_directory(shell::opener& opener,
                                                     const std::string& path) {
  if (paths::has_nul(path)) return make_error(nul_in_path_text);
  auto parent = paths::parent(path);
  if (!parent) return make_error(no_parent_text);
  auto opened = opener.open(paths::native_path(*parent));
  if (!opened) return std::move(opened).take_error();
  return nlohmann::ordered_json(nullptr);
}

}  // namespace orvale::commands
