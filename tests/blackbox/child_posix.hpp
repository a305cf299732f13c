// Black-box tests on Linux: the child runs through posix_spawn, its two output streams read
// through poll.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace orvale::blackbox {

// Runs `program` with `argv` after its name; standard input reads nothing.
inline invoke_result run_child(const std::string& program, const std::vector<std::string>& argv,
                               const invoke_options& options) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    std::string key(entry.substr(0, entry.find('=')));
    // Keys named in the options are left out here, so none appears twice; one without a value is
    // not added back below, which unsets it for the child.
    if (!options.env.count(key)) env_text.emplace_back(entry);
  }
  for (const auto& [key, value] : options.env) {
    if (value) env_text.push_back(key + "=" + *value);
  }
  // Pointers are taken only once env_text is complete, as growing it could move the strings. The
  // list must end in null.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> args_text{program};
  args_text.insert(args_text.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (auto& a : args_text) args.push_back(a.data());
  args.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the pipes' original descriptors out of the child; the copies made by dup2
  // on 1 and 2 do not carry the flag and stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string cwd = options.cwd.string();
  // The directory changes before the program is executed, so a relative program path is resolved
  // from the new one.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
  // The parent's write ends are closed right after, or the reads below would never meet end of
  // file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // posix_spawn returns its error number instead of setting errno.
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }

  invoke_result r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_count = 2;
  std::vector<char> chunk(1 << 20);
  // Both pipes are drained together: reading one to its end first could block for good if the
  // child filled the other.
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
        // poll skips negative descriptors, so the finished stream is no longer watched.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  // Waiting comes after the reading, since a child stuck on a full pipe would never exit.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal is reported as shells do: signal 9 gives 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // One final newline is dropped from the output; the error text stays as read.
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

}  // namespace orvale::blackbox
