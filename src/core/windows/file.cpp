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
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

error last_error() { return os_error(static_cast<int>(::GetLastError())); }

}  // namespace windows_detail

namespace {

using windows_detail::last_error;
using windows_detail::nul_text;

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

failure_kind kind_of(DWORD code) {
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return failure_kind::exists;
  if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) return failure_kind::not_found;
  return failure_kind::other;
}

result<file> create(std::string_view path, DWORD access, DWORD share, DWORD disposition, failure_kind* kind) {
  if (kind) *kind = failure_kind::other;
  if (paths::has_nul(path)) return make_error(nul_text);
  const std::wstring wide = windows::widen(path);
  HANDLE h = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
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

result<file> create_new(std::string_view path, failure_kind* kind) {
  return create(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, kind);
}

result<file> create_or_truncate(std::string_view path) {
  auto opened = create(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS, nullptr);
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

bool remove_file(std::string_view path) {
  return !paths::has_nul(path) && ::DeleteFileW(windows::widen(path).c_str());
}

}  // namespace orvale::fs
