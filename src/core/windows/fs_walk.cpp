// File-system tests and folder listings over the Win32 API: metadata through a handle opened
// with links and junctions followed, listings through FindFirstFileW, identities as the volume
// serial number and the file index.
#include <windows.h>

#include "core/fs_platform.hpp"
#include "core/fs_walk.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/windows/file_info.hpp"
#include "core/windows/wide.hpp"

namespace orvale::fs {

namespace {

using windows_detail::last_error;
using windows_detail::nul_text;

struct handle_closer {
  HANDLE h;
  ~handle_closer() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

// A folder opened for the walk, links followed; the system's text when it is no folder.
result<platform::open_folder> open_folder_at(std::string_view path) {
  if (paths::has_nul(path)) return make_error(nul_text);
  HANDLE h = windows_detail::open_for_attributes(windows::widen(path));
  if (h == INVALID_HANDLE_VALUE) return last_error();
  file owned(reinterpret_cast<std::intptr_t>(h));
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return last_error();
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return os_error(ERROR_DIRECTORY);
  const metadata m = windows_detail::from_handle_info(info, false);
  return platform::open_folder{std::move(owned), {m.dev, m.ino}};
}

// Lists `path`; false, with the thread's last error set, when it cannot be listed at all.
bool list_folder(std::string_view path, platform::listing& out) {
  out.clear();
  bool& complete = out.complete;
  std::wstring pattern = windows::widen(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
      !(pattern.size() == 2 && pattern[1] == L':'))
    pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    // A drive's root folder lists neither "." nor "..": an empty root has no first name.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
      complete = true;
      return true;
    }
    return false;
  }
  for (;;) {
    std::wstring_view wide_name(data.cFileName);
    if (wide_name != L"." && wide_name != L"..") {
      const std::string name = windows::narrow_lossy(wide_name);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        out.add(name, platform::listed_type::unknown);  // a link or junction: looked at with links followed
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        out.add(name, platform::listed_type::folder);
      } else {
        auto& item = out.add(name, platform::listed_type::regular);
        metadata m;
        m.is_regular = true;
        m.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        windows_detail::set_mtime(m, data.ftLastWriteTime);
        item.meta = m;
      }
    }
    if (!::FindNextFileW(find, &data)) {
      complete = ::GetLastError() == ERROR_NO_MORE_FILES;
      break;
    }
  }
  ::FindClose(find);
  return true;
}

}  // namespace

result<metadata> stat_path(std::string_view path) {
  if (paths::has_nul(path)) return make_error(nul_text);
  HANDLE h = windows_detail::open_for_attributes(windows::widen(path));
  if (h == INVALID_HANDLE_VALUE) return last_error();
  handle_closer closer{h};
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return last_error();
  return windows_detail::from_handle_info(info, ::GetFileType(h) == FILE_TYPE_DISK);
}

result<metadata> stat_at(dir_ref dir, std::string_view name) {
  return dir.plain ? stat_path(name) : stat_path(paths::join(dir.path, name));
}

namespace platform {

result<open_folder> open_start(std::string_view path) { return open_folder_at(path); }

std::optional<open_folder> open_sub(const open_folder&, std::string_view, std::string_view, std::string_view path) {
  auto opened = open_folder_at(path);
  if (!opened) return std::nullopt;
  return std::move(opened).value();
}

std::optional<open_folder> open_parent(const open_folder&, std::string_view parent_path) {
  auto opened = open_folder_at(parent_path);
  if (!opened) return std::nullopt;
  return std::move(opened).value();
}

bool read_listing(const open_folder&, std::string_view path, listing& out) { return list_folder(path, out); }

result<void> list_path(std::string_view path, listing& out) {
  out.clear();
  if (paths::has_nul(path)) return make_error(nul_text);
  if (!list_folder(path, out)) return last_error();
  return {};
}

dir_ref as_dir(const open_folder& folder, std::string_view path) {
  return dir_ref{false, folder.handle.native(), path};
}

}  // namespace platform

}  // namespace orvale::fs
