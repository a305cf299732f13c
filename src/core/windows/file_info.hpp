// Metadata from what the Win32 API reports of a file, for the Windows file layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/file.hpp"

namespace orvale::fs::windows_detail {

inline constexpr const char* nul_text = "strings passed to WinAPI cannot contain NULs";

// Seconds and nanoseconds since 1970 of a FILETIME (100 ns steps since 1601).
void set_mtime(metadata& m, const FILETIME& time);

metadata from_handle_info(const BY_HANDLE_FILE_INFORMATION& info, bool regular);

// Opens `path` (links followed) for its attributes only: any kind of entry, folders included.
HANDLE open_for_attributes(const std::wstring& path);

// The system's text for the calling thread's last error.
error last_error();

}  // namespace orvale::fs::windows_detail
