// The playing song's cache on Windows: %LOCALAPPDATA% (read as UTF-16, given as UTF-8), process
// ids as OpenProcess knows them; the folders take the access rights of the user's profile.
#include <windows.h>

#include <string>

#include "commands/playing_cache_platform.hpp"
#include "core/file.hpp"
#include "core/paths.hpp"
#include "core/windows/wide.hpp"

namespace orvale::commands::platform {

namespace {

constexpr const char* no_cache_folder_text = "no cache folder: LOCALAPPDATA is not an absolute path";

}  // namespace

result<std::string> user_cache_folder() {
  std::wstring value(MAX_PATH, L'\0');
  DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
  }
  if (length == 0 || length >= value.size()) return make_error(no_cache_folder_text);
  value.resize(length);
  auto text = windows::narrow(value);
  if (!text || !paths::native_path(*text).is_absolute()) return make_error(no_cache_folder_text);
  return *text;
}

std::uint64_t own_process_id() { return ::GetCurrentProcessId(); }

bool process_has_ended(std::uint64_t pid) {
  if (pid == 0 || pid > 0xFFFFFFFFu) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return ::GetLastError() != ERROR_ACCESS_DENIED;  // denied: it runs, as someone else's
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

result<void> make_private_folder(const std::string& path) { return fs::make_dirs(path); }

}  // namespace orvale::commands::platform
