// Start routine: builds the desktop application from the compiled manifest and runs it.
#include "lib.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/os_error.hpp"
#include "shell/assets.hpp"
#include "shell/context.hpp"
#include "shell/options.hpp"
#include "commands/dispatch.hpp"
#include "commands/playing_cache.hpp"
#include "shell/application.hpp"

namespace orvale {

namespace {

constexpr std::size_t context_stack_size = 8u << 20;  // 8 MiB

// The report of an unrecoverable start failure; the process ends with status 101.
[[noreturn]] void fail(int line, const std::string& message) {
  std::fprintf(stderr, "thread 'main' failed at src/lib.cpp:%d:\n%s\n", line, message.c_str());
  std::fflush(stderr);
  _exit(101);
}

struct context_job {
  const shell::embedded_bundle* bundle = nullptr;
  std::optional<shell::app_context> context;
};

void* build_context(void* data) {
  auto* job = static_cast<context_job*>(data);
  try {
    job->context = shell::build_app_context(*job->bundle);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread 'app context' failed:\n%s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "thread 'app context' failed with an unknown error\n");
  }
  return nullptr;
}

}  // namespace

[[noreturn]] void run(std::vector<std::string> arguments) {
  const auto options = shell::read_start_options(arguments, [](const char* name) { return std::getenv(name); });

  // The builder: the dialog, file-system and opener services in this order, then the one handler.
  shell::app_builder builder(options);
  auto dialogs = builder.add_dialog_service();
  builder.add_file_system_service();
  builder.add_opener_service();
  builder.set_command_handler(&dispatch_command);
  // The playing song's cache: folders of earlier runs that have ended go now, before any window
  // opens; this run's own goes at its normal end.
  commands::remove_ended_playing_folders();
  builder.set_exit_hook([] { commands::remove_own_playing_folder(); });

  // The application context is built on a thread of its own with an 8 MiB stack.
  context_job job;
  job.bundle = &shell::compiled_bundle();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_stack_size);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, &build_context, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) fail(__LINE__, "unable to create thread with 8MiB stack: " + os_error_text(started));
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    std::fflush(stderr);
    _exit(101);
  }

  if (!dialogs) fail(__LINE__, "error while running application: " + dialogs.error_text());
  auto app = builder.build(std::move(*job.context));
  if (!app) fail(__LINE__, "error while running application: " + app.error_text());
  app.value()->run();
}

}  // namespace orvale
