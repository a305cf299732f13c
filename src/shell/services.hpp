// What command bodies may ask of the desktop shell. No toolkit types here: the GTK backend
// implements these, tests and orvale-invoke use scripted stand-ins.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace orvale::shell {

struct file_filter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, e.g. "mp3"
};

// Native file dialogs. Every call blocks the calling worker thread until the user closes the
// dialog; the dialog itself is shown on the main loop without a parent window, and several may be
// open at once. nullopt means the user cancelled.
class file_dialogs {
 public:
  virtual ~file_dialogs() = default;
  virtual std::optional<std::filesystem::path> pick_file(const std::optional<file_filter>& filter) = 0;
  virtual std::optional<std::vector<std::filesystem::path>> pick_files(const std::optional<file_filter>& filter) = 0;
  virtual std::optional<std::filesystem::path> pick_folder() = 0;
  virtual std::optional<std::filesystem::path> save_file(const std::string& suggested_name) = 0;
};

// Opens a path with the system's default handler (never through a command line).
class opener {
 public:
  virtual ~opener() = default;
  virtual result<void> open(const std::filesystem::path& target) = 0;
};

// The platform's protected store for the page's secrets, per user and per application.
class secret_store {
 public:
  virtual ~secret_store() = default;
  virtual result<void> store(const std::string& key, const std::string& value) = 0;
  virtual result<std::optional<std::string>> read(const std::string& key) = 0;
  virtual result<void> remove(const std::string& key) = 0;
};

// The running application.
class app_control {
 public:
  virtual ~app_control() = default;
  // Ends the process with `status`, whatever is still running.
  [[noreturn]] virtual void exit(int status) = 0;
};

// The shared worker pool for asynchronous commands.
class task_runner {
 public:
  virtual ~task_runner() = default;
  virtual void post(std::function<void()> task) = 0;
};

// Everything a command body can reach, handed to the dispatcher.
struct services {
  file_dialogs& dialogs;
  opener& open;
  secret_store& secrets;
  app_control& app;
  task_runner& tasks;
};

}  // namespace orvale::shell
