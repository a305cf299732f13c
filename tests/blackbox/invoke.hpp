// Black-box command tests: run the real orvale-invoke as a child process and read its one line.
//
//   auto r = orvale::blackbox::invoke("read_local_file_bytes", R"({"path":"/tmp/x"})");
//   EXPECT_TRUE(r.ok()); EXPECT_EQ(r.value()["fileName"], "x");
//
// `temp_folder` makes a fresh folder below /tmp and removes it afterwards; `temp_folder_test` is
// a fixture holding one as `dir`.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_bytes.hpp"

extern char** environ;

namespace orvale::blackbox {

inline std::filesystem::path invoke_path() { return ORVALE_INVOKE_PATH; }
inline std::filesystem::path build_dir() { return ORVALE_BUILD_DIR; }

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

// Runs orvale-invoke with exactly `argv` after the program name.
inline invoke_result invoke_argv(const std::vector<std::string>& argv,
                                 const invoke_options& options = {}) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    std::string key(entry.substr(0, entry.find('=')));
    if (!options.env.count(key)) env_text.emplace_back(entry);
  }
  for (const auto& [key, value] : options.env) {
    if (value) env_text.push_back(key + "=" + *value);
  }
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string program = invoke_path().string();
  std::vector<std::string> args_text{program};
  args_text.insert(args_text.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (auto& a : args_text) args.push_back(a.data());
  args.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string cwd = options.cwd.string();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }

  invoke_result r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_count = 2;
  std::vector<char> chunk(1 << 20);
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, chunk.data(), chunk.size());
      if (n > 0) {
        sinks[i]->append(chunk.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

// Runs one command: NAME and ARGS-JSON, after the options' flags.
inline invoke_result invoke(std::string_view name, std::string_view args_json = "{}",
                            const invoke_options& options = {}) {
  std::vector<std::string> argv;
  if (options.dialog_script) argv.insert(argv.end(), {"--dialog-script", options.dialog_script->string()});
  if (options.opener_log) argv.insert(argv.end(), {"--opener-log", options.opener_log->string()});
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
    std::string pattern = (std::filesystem::temp_directory_path() / "orvale-test.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  ~temp_folder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }
  std::string text() const { return root_.string(); }

  // Writes `content` to `relative` (parents created) and returns its path.
  std::filesystem::path write(std::string_view relative, std::string_view content) const {
    auto target = root_ / relative;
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
