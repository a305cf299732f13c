// Operating-system error texts on Windows: the system's message table through FormatMessageW in
// the default language, trailing white space removed, then the code.
#include "core/os_error.hpp"

#include <windows.h>

#include <string_view>

#include "core/windows/wide.hpp"

namespace orvale {

std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0) {
    const DWORD lookup = ::GetLastError();
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " + std::to_string(lookup) + ")";
  }
  std::wstring_view message(buffer, length);
  while (!message.empty()) {
    const wchar_t last = message.back();
    if (last == L' ' || last == L'\t' || last == L'\n' || last == L'\r' || last == L'\f') {
      message.remove_suffix(1);
    } else {
      break;
    }
  }
  auto text = windows::narrow(message);
  ::LocalFree(buffer);
  if (!text) return "OS Error " + std::to_string(code) + " (FormatMessageW() returned invalid UTF-16)";
  return *text + " (os error " + std::to_string(code) + ")";
}

}  // namespace orvale
