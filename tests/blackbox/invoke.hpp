// Black-box command tests: run the real orvale-invoke as a child process and read its one line.
//
//   auto r = orvale::blackbox::invoke("read_local_file_bytes", R"({"path":"/tmp/x"})");
//   EXPECT_TRUE(r.ok()); EXPECT_EQ(r.value()["fileName"], "x");
//
// `temp_folder` makes a fresh folder below /tmp and removes it afterwards; `temp_folder_test` is
// a fixture holding one as `dir`.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_bytes.hpp"
#include "platform.hpp"

namespace orvale::blackbox {

// A file-system path from a UTF-8 text, and the UTF-8 text of a path, the same on every platform.
inline std::filesystem::path fs_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string text_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Why a test that makes symbolic links does not run in the Windows build.
inline constexpr const char* symbolic_links_skip =
    "needs symbolic links, which Windows makes only with the create-symbolic-link privilege (or in "
    "developer mode), not held by an ordinary account";

// `text` with every "/" written as the separator the platform's commands join with.
inline std::string with_separators(std::string text) {
  if (testing::windows_build)
    for (char& c : text)
      if (c == '/') c = '\\';
  return text;
}

inline std::filesystem::path invoke_path() { return fs_path(ORVALE_INVOKE_PATH); }
inline std::filesystem::path build_dir() { return fs_path(ORVALE_BUILD_DIR); }

struct invoke_options {
  std::optional<std::filesystem::path> dialog_script;
  std::optional<std::filesystem::path> opener_log;
  // Environment variables to set (a value) or remove (nullopt) for the child.
  std::map<std::string, std::optional<std::string>> env;
  // The child's working folder; the test's own when empty.
  std::filesystem::path cwd;
};

struct invoke_result {
  int exit_code = -1;
  std::string out;  // standard output without its final line feed
  std::string err;  // standard error

  // The printed line as JSON (throws when it is not JSON).
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(out); }
  bool ok() const { return out.rfind("{\"ok\":", 0) == 0; }
  // The reply value of {"ok":VALUE}.
  nlohmann::ordered_json value() const { return json().at("ok"); }
  // The text of {"error":TEXT}; "" when the line is no error.
  std::string error() const {
    if (out.rfind("{\"error\":", 0) != 0) return "";
    return json().at("error").get<std::string>();
  }
  // The reply's "bytes" member, decoded on the fast road (a head read prints tens of millions of
  // numbers; a DOM of them is slow).
  std::vector<std::uint8_t> bytes() const {
    auto line = json::split_object(out);
    if (!line || line->empty() || line->front().key != "ok")
      throw std::runtime_error("not an ok line: " + out.substr(0, 200));
    auto reply = json::split_object(line->front().value);
    if (!reply) throw std::runtime_error(reply.error_text());
    for (const auto& m : *reply) {
      if (m.key == "bytes") {
        auto decoded = json::decode_byte_array(m.value);
        if (!decoded) throw std::runtime_error(decoded.error_text());
        return decoded.value();
      }
    }
    throw std::runtime_error("no bytes in the reply");
  }
  // The reply's "fileName" member.
  std::string file_name() const {
    auto line = json::split_object(out);
    if (!line || line->empty()) throw std::runtime_error("not an ok line");
    auto reply = json::split_object(line->front().value);
    if (!reply) throw std::runtime_error(reply.error_text());
    for (const auto& m : *reply) {
      if (m.key == "fileName") return json::decode_string(m.value).value();
    }
    throw std::runtime_error("no fileName in the reply");
  }
};

}  // namespace orvale::blackbox

// Starting the child and collecting what it prints: run_child(program, argv, options).
#ifdef _WIN32
#include "child_windows.hpp"
#else
#include "child_posix.hpp"
#endif

namespace orvale::blackbox {

// Runs orvale-invoke with exactly `argv` after the program name.
inline invoke_result invoke_argv(const std::vector<std::string>& argv, const invoke_options& options = {}) {
  return run_child(text_of(invoke_path()), argv, options);
}

// Runs one command: NAME and ARGS-JSON, after the options' flags.
inline invoke_result invoke(std::string_view name, std::string_view args_json = "{}",
                            const invoke_options& options = {}) {
  std::vector<std::string> argv;
  if (options.dialog_script) argv.insert(argv.end(), {"--dialog-script", text_of(*options.dialog_script)});
  if (options.opener_log) argv.insert(argv.end(), {"--opener-log", text_of(*options.opener_log)});
  argv.emplace_back(name);
  argv.emplace_back(args_json);
  return invoke_argv(argv, options);
}

// Args JSON text of an object, members in the order given: args({{"directory", dir}}).
inline std::string args(std::initializer_list<std::pair<std::string, nlohmann::ordered_json>> members) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : members) object[key] = value;
  return object.dump();
}

// A fresh folder below the system's temporary folder, removed with everything in it.
class temp_folder {
 public:
  temp_folder() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "orvale-test.";
      for (int i = 0; i < 6; ++i) name.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
      if (std::filesystem::create_directory(base / name)) {
        root_ = base / name;
        return;
      }
    }
    throw std::runtime_error("no fresh temporary folder");
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  ~temp_folder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path operator/(std::string_view relative) const { return root_ / fs_path(relative); }
  std::string text() const { return text_of(root_); }

  // Writes `content` to `relative` (parents created) and returns its path.
  std::filesystem::path write(std::string_view relative, std::string_view content) const {
    auto target = root_ / fs_path(relative);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return target;
  }
  // The whole content of `relative` (or of an absolute path).
  std::string read(const std::filesystem::path& file) const {
    std::ifstream in(file.is_absolute() ? file : root_ / file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path root_;
};

class temp_folder_test : public ::testing::Test {
 protected:
  temp_folder dir;
};

}  // namespace orvale::blackbox
