// Black-box tests on Windows: the child runs through CreateProcessW with a command line quoted
// for the system's argument splitting; its two output streams are read side by side.
#pragma once

#include <windows.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvale::blackbox {

namespace child_detail {

inline std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

inline std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

// One argument as the system's splitting (CommandLineToArgvW) reads it back.
inline void append_quoted(std::wstring& line, const std::wstring& arg) {
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

inline void drain(HANDLE pipe, std::string& sink) {
  char chunk[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) sink.append(chunk, got);
}

}  // namespace child_detail

// Runs `program` with `argv` after its name; standard input reads nothing.
inline invoke_result run_child(const std::string& program, const std::vector<std::string>& argv,
                               const invoke_options& options) {
  using namespace child_detail;
  std::wstring line;
  append_quoted(line, wide(program));
  for (const auto& arg : argv) {
    line += L' ';
    append_quoted(line, wide(arg));
  }

  // The environment: the test's own, with the options' changes.
  std::map<std::wstring, std::wstring> env;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
      std::wstring_view entry(e);
      const std::size_t eq = entry.find(L'=', 1);
      if (eq == std::wstring_view::npos) continue;
      env[std::wstring(entry.substr(0, eq))] = std::wstring(entry.substr(eq + 1));
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [key, value] : options.env) {
    if (value) {
      env[wide(key)] = wide(*value);
    } else {
      env.erase(wide(key));
    }
  }
  std::wstring env_block;
  for (const auto& [key, value] : env) env_block += key + L"=" + value + L'\0';
  env_block += L'\0';

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0) || !::CreatePipe(&err_read, &err_write, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring program_wide = wide(program);
  const std::wstring cwd = options.cwd.empty() ? std::wstring() : options.cwd.wstring();
  // Under wine on a machine with every core busy, starting a process now and then fails with
  // ERROR_INTERNAL_ERROR before the program runs at all; that failure alone is tried again, a few
  // times. Any other failure, and the program's own outcome, stand as they come.
  BOOL started = FALSE;
  DWORD code = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // CreateProcessW may write into the command line it is given: each attempt gets a fresh copy.
    std::wstring attempt_line = line;
    started =
        ::CreateProcessW(program_wide.c_str(), attempt_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                         env_block.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
    code = started ? 0 : ::GetLastError();
    if (started || code != ERROR_INTERNAL_ERROR) break;
    ::Sleep(100 * (attempt + 1));
  }
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) {
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(code));
  }

  invoke_result r;
  std::thread errors([&] { drain(err_read, r.err); });
  drain(out_read, r.out);
  errors.join();
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  r.exit_code = static_cast<int>(status);
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

}  // namespace orvale::blackbox
