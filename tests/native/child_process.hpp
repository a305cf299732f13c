// Runs a piece of a test in a child process, where limits, users and mounts can be changed
// without touching the test binary itself.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace orvale::testing {

// Runs `body` in a child process after `prepare` (which gives a text to stop with, or "") and
// gives the text the child reports.
inline std::string in_child(const std::function<std::string()>& prepare, const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string text = prepare();
    if (text.empty()) text = body();
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status;
  ::waitpid(pid, &status, 0);
  return text;
}

}  // namespace orvale::testing
