// The desktop application as the start routine builds it: a builder with the shell's services and
// one command handler, then the application from the context. No toolkit types in this header: the
// backend (shell/gtk/) defines the builder and the application behind it.
#pragma once

#include <memory>
#include <string_view>

#include "core/payload.hpp"
#include "core/result.hpp"
#include "shell/context.hpp"
#include "shell/options.hpp"
#include "shell/reply.hpp"
#include "shell/services.hpp"

namespace orvale::shell {

using command_handler = bool (*)(const services&, std::string_view name, payload args, reply answer);

class application;

class app_builder {
 public:
  explicit app_builder(start_options options);
  ~app_builder();
  app_builder(const app_builder&) = delete;
  app_builder& operator=(const app_builder&) = delete;

  // The file-dialog service: native dialogs, or under automation with a dialog script the scripted ones.
  result<void> add_dialog_service();
  // The file-system service: registered, offers nothing the page can call.
  void add_file_system_service();
  // The opener: the desktop's default handlers, or under automation with an opener log the logging one.
  void add_opener_service();
  void set_command_handler(command_handler handler);
  // Runs once when the program ends normally (the exit the page asks for, the last window closed,
  // the loop returning), after the windows are gone, just before the process ends.
  void set_exit_hook(void (*hook)());

  // Opens the display and sets up the web engine. Fails with a text (no display, ...).
  result<std::unique_ptr<application>> build(app_context context);

 private:
  struct parts;
  std::unique_ptr<parts> parts_;
};

class application {
 public:
  virtual ~application() = default;
  // Creates the manifest's windows and runs the event loop; the process ends from inside it.
  // A window that cannot be set up ends the process with status 101 ("Failed to setup app: ...").
  [[noreturn]] virtual void run() = 0;
};

}  // namespace orvale::shell
