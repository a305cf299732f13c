// A temporary folder tree on the real disk for the scan, walk and workspace tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::testing {

// A command's reply text read back as JSON (key order kept), or its error.
inline result<nlohmann::ordered_json> reply_json(result<payload> reply) {
  if (!reply.ok()) return std::move(reply).take_error();
  return nlohmann::ordered_json::parse(reply->json);
}

class temp_tree {
 public:
  temp_tree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvale-scan-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    root_ = buf.data();
    ::chmod(root_.c_str(), 0755);  // readable by the unprivileged user of `as_unprivileged`
  }
  temp_tree(const temp_tree&) = delete;
  temp_tree& operator=(const temp_tree&) = delete;
  ~temp_tree() {
    std::error_code ec;
    // Give back every permission taken away, then remove (links are removed, not followed).
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(root_, ec);
  }

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  // Creates `rel` with `bytes`, making its folders.
  std::string file(const std::string& rel, const std::string& bytes = "") const {
    std::string p = path(rel);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p);
    return p;
  }

  // A file of `size` bytes of 'x'.
  std::string sized_file(const std::string& rel, std::size_t size) const { return file(rel, std::string(size, 'x')); }

  std::string dir(const std::string& rel) const {
    std::string p = path(rel);
    std::filesystem::create_directories(p);
    return p;
  }

  // A symbolic link at `rel` pointing to `target` (taken as written).
  std::string link(const std::string& rel, const std::string& target) const {
    std::string p = path(rel);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    if (::symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed");
    return p;
  }

  void set_mtime(const std::string& rel, time_t seconds, long nanos = 0) const {
    struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    if (::utimensat(AT_FDCWD, path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      throw std::runtime_error("utimensat failed");
  }

  std::string read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
};

// Runs `body` where permission bits bind: as an unprivileged user in a child process when the
// tests run as root, else right here. Gives what `body` returned (true = passed).
inline bool as_unprivileged(const std::function<bool()>& body) {
  if (::geteuid() != 0) return body();
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace orvale::testing
