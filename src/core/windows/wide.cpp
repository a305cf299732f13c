/*
 * Converts text between UTF-8 and the UTF-16 of the Windows API. Each function calls the system
 * converter twice, first without a buffer to learn the length, then to fill a string of that
 * length. Sizes are passed explicitly, so no terminator is needed or counted.
 */
#include "core/windows/wide.hpp"

#include <windows.h>

namespace orvale::windows {

std::wstring widen(std::string_view text) {
  // The system call rejects a source length of zero, so empty text returns before it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return out;
}

std::optional<std::string> narrow(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
  // Empty text has already returned, so zero means failure, which WC_ERR_INVALID_CHARS causes on a
  // lone surrogate.
  if (length == 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace orvale::windows

namespace orvale::windows {

std::string narrow_lossy(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace orvale::windows
