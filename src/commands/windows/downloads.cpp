// Saving over a chosen path on Windows: the new content goes to a new file beside the target
// (exclusive creation), is flushed to disk, and then takes the target's place with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING). A link to a file is written through: its final path
// is the one replaced.
#include <windows.h>

#include <optional>
#include <random>
#include <string>

#include "commands/downloads.hpp"
#include "commands/downloads_platform.hpp"
#include "core/file.hpp"
#include "core/fs_walk.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/windows/file_info.hpp"
#include "core/windows/wide.hpp"

namespace orvale::commands::platform {

namespace {

// The path the target finally names (links and junctions followed), or the target itself when
// nothing is there yet.
std::string final_target(const std::string& target) {
  HANDLE h = fs::windows_detail::open_for_attributes(windows::widen(target));
  if (h == INVALID_HANDLE_VALUE) return target;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(h);
  if (length == 0 || length >= buffer.size()) return target;
  buffer.resize(length);
  auto narrowed = windows::narrow(buffer);
  return narrowed ? *narrowed : target;
}

std::string unique_letters(std::mt19937_64& random) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (int i = 0; i < 6; ++i) out.push_back(letters[random() % (sizeof letters - 1)]);
  return out;
}

result<void> write_in_place(const std::string& destination, const request_bytes& bytes) {
  const bool existed = fs::exists(destination);
  auto opened = fs::create_or_truncate(destination);
  if (!opened) return std::move(opened).take_error();
  created_file file(destination, std::move(opened).value());
  auto written = write_bytes(file.file(), bytes);
  if (written) written = file.close();
  if (!written && !existed) {
    (void)file.close();
    fs::remove_file(destination);
  }
  return written;
}

}  // namespace

result<void> make_download_folder(const std::string& directory) { return fs::make_dirs(directory); }

result<void> replace_file(const std::string& target, const request_bytes& bytes, durability durable) {
  // A device's name (NUL, CON, COM1, ... with any extension) names no file: writing there would
  // lose the bytes or fail while the save looked done.
  if (fs::is_device_name(target)) return os_error(ERROR_INVALID_NAME);
  const std::string destination = final_target(target);
  if (fs::is_device_name(destination)) return os_error(ERROR_INVALID_NAME);
  const std::string folder(paths::parent(destination).value_or(""));
  const std::string name(paths::final_name(destination).value_or("download"));
  std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::GetTickCount64()));

  std::optional<created_file> temp;
  for (int attempt = 0; attempt < 100 && !temp; ++attempt) {
    const std::string temp_path = paths::join(folder, "." + name + ".part-" + unique_letters(random));
    fs::failure_kind kind = fs::failure_kind::other;
    auto created = fs::create_new(temp_path, &kind);
    if (created) {
      temp.emplace(temp_path, std::move(created).value());
    } else if (kind != fs::failure_kind::exists) {
      // The folder takes no new names, so no move into it could succeed either.
      if (::GetLastError() == ERROR_ACCESS_DENIED) return write_in_place(destination, bytes);
      return std::move(created).take_error();
    }
  }
  if (!temp) return os_error(ERROR_FILE_EXISTS);

  // On disk before it takes the old file's place, so that a crash cannot leave it empty.
  auto written = write_bytes(temp->file(), bytes);
  if (written && durable == durability::flushed) written = temp->file().sync();
  if (written) written = temp->close();
  if (!written) {
    (void)temp->close();
    fs::remove_file(temp->path());
    return written;
  }
  if (!::MoveFileExW(windows::widen(temp->path()).c_str(), windows::widen(destination).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    fs::remove_file(temp->path());
    // A file that may be written but not replaced (held open without delete sharing, or
    // read-only for renames): write it in place, as the user asked.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) return write_in_place(destination, bytes);
    return os_error(static_cast<int>(code));
  }
  return {};
}

}  // namespace orvale::commands::platform
