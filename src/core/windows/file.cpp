// The file layer over the wide-character Win32 API: paths are UTF-8 texts turned into UTF-16;
// files are opened so that other programs may go on reading, writing, renaming and deleting.
#include "core/file.hpp"

#include <windows.h>

#include <algorithm>

#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/windows/file_info.hpp"
#include "core/windows/wide.hpp"

namespace orvale::fs {

namespace windows_detail {

void set_mtime(metadata& m, const FILETIME& time) {
  constexpr std::int64_t steps_1601_to_1970 = 116444736000000000;
  const std::int64_t steps =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
      steps_1601_to_1970;
  std::int64_t sec = steps / 10'000'000;
  std::int64_t rest = steps % 10'000'000;
  if (rest < 0) {
    rest += 10'000'000;
    sec -= 1;
  }
  m.mtime_sec = sec;
  m.mtime_nsec = rest * 100;
}

metadata from_handle_info(const BY_HANDLE_FILE_INFORMATION& info, bool regular) {
  metadata m;
  m.is_dir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  m.is_regular = !m.is_dir && regular;
  m.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  set_mtime(m, info.ftLastWriteTime);
  m.dev = info.dwVolumeSerialNumber;
  m.ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return m;
}

HANDLE open_for_attributes(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

error last_error() { return os_error(static_cast<int>(::GetLastError())); }

}  // namespace windows_detail

bool is_device_name(std::string_view path) {
  // The final component, as the system reads it: trailing dots and spaces dropped, then the
  // part before the first dot (or a stream's colon), without trailing spaces.
  std::size_t start = path.find_last_of("\\/");
  std::string_view name = start == std::string_view::npos ? path : path.substr(start + 1);
  if (start == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);  // "C:nul"
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  auto same_letters = [](std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = text[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[i]) return false;
    }
    return true;
  };
  for (std::string_view word : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (same_letters(name, word)) return true;
  // COM and LPT with a digit, or with a superscript one, two or three (two bytes in UTF-8).
  if (name.size() < 4 || !(same_letters(name.substr(0, 3), "COM") || same_letters(name.substr(0, 3), "LPT")))
    return false;
  const std::string_view number = name.substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xc2\xb9" || number == "\xc2\xb2" ||
         number == "\xc2\xb3";
}

namespace {

using windows_detail::last_error;
using windows_detail::nul_text;

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

failure_kind kind_of(DWORD code) {
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return failure_kind::exists;
  if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) return failure_kind::not_found;
  return failure_kind::other;
}

// Opens or creates a file. With `disk_only`, a name the system takes for a device (NUL, CON,
// COM1, ...) is never opened, and what the system opened all the same is refused unless it is a
// file on a disk: writes to a device would be lost or fail, while the caller reports a saved
// file. A new file refused so counts as taken (the name is not the caller's to have), with the
// system's text for a name it cannot use.
result<file> create(std::string_view path, DWORD access, DWORD share, DWORD disposition, failure_kind* kind,
                    bool disk_only = false) {
  if (kind) *kind = failure_kind::other;
  if (paths::has_nul(path)) return make_error(nul_text);
  auto refuse_device = [&] {
    if (kind && disposition == CREATE_NEW) *kind = failure_kind::exists;
    return os_error(ERROR_INVALID_NAME);
  };
  if (disk_only && is_device_name(path)) return refuse_device();
  const std::wstring wide = windows::widen(path);
  HANDLE h = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE && disk_only && ::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return refuse_device();
  }
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (kind) {
      *kind = kind_of(code);
      // A folder of that name refuses the creation as access denied: it is taken all the same.
      if (code == ERROR_ACCESS_DENIED && disposition == CREATE_NEW &&
          ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
        *kind = failure_kind::exists;
    }
    return os_error(static_cast<int>(code));
  }
  return file(reinterpret_cast<std::intptr_t>(h));
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

void file::reset() noexcept {
  if (native_ != invalid) ::CloseHandle(handle_of(native_));
  native_ = invalid;
}

result<std::size_t> file::read_some(void* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
  if (!::ReadFile(handle_of(native_), buffer, wanted, &got, nullptr)) {
    if (::GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};  // the writer is gone: the end
    return last_error();
  }
  return static_cast<std::size_t>(got);
}

result<std::size_t> file::read_at(void* buffer, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{1} << 30));
    if (!::ReadFile(handle_of(native_), bytes + done, wanted, &got, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return last_error();
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

result<void> file::write_all(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{1} << 30));
    DWORD wrote = 0;
    if (!::WriteFile(handle_of(native_), bytes + done, chunk, &wrote, nullptr)) return last_error();
    if (wrote == 0) return os_error(ERROR_WRITE_FAULT);
    done += wrote;
  }
  return {};
}

result<std::uint64_t> file::size() const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle_of(native_), &size)) return last_error();
  return static_cast<std::uint64_t>(size.QuadPart);
}

result<metadata> file::info() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle_of(native_), &info)) return last_error();
  return windows_detail::from_handle_info(info, ::GetFileType(handle_of(native_)) == FILE_TYPE_DISK);
}

result<void> file::sync() {
  if (!::FlushFileBuffers(handle_of(native_))) return last_error();
  return {};
}

result<void> file::close() {
  const std::intptr_t native = release();
  if (native != invalid && !::CloseHandle(handle_of(native))) return last_error();
  return {};
}

result<file> open_read(std::string_view path) { return create(path, GENERIC_READ, share_all, OPEN_EXISTING, nullptr); }

result<file> open_read_at(dir_ref dir, std::string_view name) {
  return dir.plain ? open_read(name) : open_read(paths::join(dir.path, name));
}

result<file> open_regular_at(dir_ref dir, std::string_view name, metadata& meta) {
  auto opened = open_read_at(dir, name);
  if (!opened) return opened;
  auto info = opened->info();
  if (!info) return std::move(info).take_error();
  if (!info->is_regular) return os_error(ERROR_INVALID_FUNCTION);
  meta = *info;
  return opened;
}

result<file> create_new(std::string_view path, failure_kind* kind) {
  return create(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, kind, true);
}

result<file> create_or_truncate(std::string_view path) {
  auto opened = create(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS, nullptr, true);
  if (opened && !::SetEndOfFile(handle_of(opened->native()))) return last_error();
  return opened;
}

result<file> open_append(std::string_view path) {
  return create(path, FILE_APPEND_DATA, share_all, OPEN_ALWAYS, nullptr);
}

result<void> make_dir(std::string_view path, failure_kind* kind) {
  if (kind) *kind = failure_kind::other;
  if (paths::has_nul(path)) return make_error(nul_text);
  if (::CreateDirectoryW(windows::widen(path).c_str(), nullptr)) return {};
  const DWORD code = ::GetLastError();
  if (kind) *kind = kind_of(code);
  return os_error(static_cast<int>(code));
}

bool remove_file(std::string_view path) { return !paths::has_nul(path) && ::DeleteFileW(windows::widen(path).c_str()); }

}  // namespace orvale::fs
