// Secrets stored by one process and read by the next: each step runs the secret command in a
// process of its own (orvale_secret_command, built beside this test binary).
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/os_error.hpp"
#include "core/windows/wide.hpp"

namespace orvale {
namespace {

std::wstring command_path() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"orvale_secret_command.exe";
}

struct handle {
  HANDLE h = nullptr;
  ~handle() {
    if (h) ::CloseHandle(h);
  }
  void close() {
    if (h) ::CloseHandle(h);
    h = nullptr;
  }
};

// Runs the command `name` in a new process with `args` on its standard input; its output line,
// or a text that says what went wrong.
std::string run(const std::string& name, const nlohmann::json& args) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  handle in_read, in_write, out_read, out_write;
  if (!::CreatePipe(&in_read.h, &in_write.h, &inherit, 0) || !::CreatePipe(&out_read.h, &out_write.h, &inherit, 0))
    return "pipe: " + os_error_text(static_cast<int>(::GetLastError()));
  ::SetHandleInformation(in_write.h, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read.h;
  startup.hStdOutput = out_write.h;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring program = command_path();
  std::wstring line = L"\"" + program + L"\" " + windows::widen(name);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    return "start: " + os_error_text(static_cast<int>(::GetLastError()));
  handle process_handle{process.hProcess}, thread_handle{process.hThread};
  in_read.close();
  out_write.close();
  const std::string input = args.dump();
  DWORD written = 0;
  ::WriteFile(in_write.h, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  in_write.close();
  std::string output;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(out_read.h, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  if (status != 0) output += " (exit status " + std::to_string(status) + ")";
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

TEST(SecretsAcrossProcesses, EachStepInANewProcessSeesTheLastOnesWork) {
  const std::string suffix = std::to_string(::GetCurrentProcessId()) + "." + std::to_string(::GetTickCount64());
  const std::string token = "music.accessToken.test." + suffix;
  const std::string password = "music.login.password.王小明." + suffix;
  const std::string value = "令牌 ✓ tøken \"quoted\" \\ \n end";
  struct step {
    const char* name;
    nlohmann::json args;
    std::string out;
  };
  const std::vector<step> steps = {
      {"read_secret", {{"key", token}}, R"({"ok":null})"},
      {"store_secret", {{"key", token}, {"value", value}}, R"({"ok":null})"},
      {"read_secret", {{"key", token}}, R"({"ok":)" + nlohmann::json(value).dump() + "}"},
      {"store_secret", {{"key", password}, {"value", "旧密码"}}, R"({"ok":null})"},
      {"store_secret", {{"key", password}, {"value", "新密码 p@ss"}}, R"({"ok":null})"},
      {"read_secret", {{"key", password}}, R"({"ok":"新密码 p@ss"})"},
      {"store_secret",
       {{"key", password}, {"value", std::string(2561, 'x')}},
       R"({"error":"secret store: could not store the secret: the value takes 2561 bytes, more than the credential store's limit of 2560"})"},
      {"read_secret", {{"key", password}}, R"({"ok":"新密码 p@ss"})"},
      {"delete_secret", {{"key", token}}, R"({"ok":null})"},
      {"read_secret", {{"key", token}}, R"({"ok":null})"},
      {"delete_secret", {{"key", token}}, R"({"ok":null})"},
      {"read_secret", {{"key", password}}, R"({"ok":"新密码 p@ss"})"},
      {"store_secret", {{"key", password}, {"value", ""}}, R"({"ok":null})"},
      {"read_secret", {{"key", password}}, R"({"ok":""})"},
      {"delete_secret", {{"key", password}}, R"({"ok":null})"},
      {"read_secret", {{"key", password}}, R"({"ok":null})"},
  };
  int number = 0;
  for (const auto& s : steps) {
    ++number;
    ASSERT_EQ(run(s.name, s.args), s.out) << "step " << number << ": " << s.name << " " << s.args.dump();
  }
}

}  // namespace
}  // namespace orvale
