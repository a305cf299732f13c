// orvale-invoke: runs one page command through the dispatcher without a display and prints its
// answer as one line, {"ok":REPLY} or {"error":"TEXT"}.
//
//   orvale-invoke [--dialog-script FILE] [--opener-log FILE] NAME [ARGS-JSON]
//
// ARGS-JSON (default {}) goes to the dispatcher as sent. File dialogs answer from the script
// (cancelled when there is none or it is used up); the opener records its targets in the log
// (without --opener-log it records nothing and refuses). Secrets use the real Secret Service.
// quit_app prints its reply and then ends the process with status 0, as the client would.
// Exit status 0 once a line is printed, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_bytes.hpp"
#include "core/paths.hpp"
#include "commands/dispatch.hpp"
#include "shell/scripted/logging_opener.hpp"
#include "shell/scripted/scripted_dialogs.hpp"
#include "shell/scripted/thread_pool.hpp"
#include "shell/secret/platform_store.hpp"
#include "invoke_console.hpp"

namespace {

using namespace orvale;

constexpr const char* usage_text = "usage: orvale-invoke [--dialog-script FILE] [--opener-log FILE] NAME [ARGS-JSON]\n";

[[noreturn]] void usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "orvale-invoke: " << problem << "\n";
  std::cerr << usage_text;
  std::exit(2);
}

// Writes the whole line with one flush; stdout is shared with nothing else.
void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class invoke_app final : public shell::app_control {
 public:
  [[noreturn]] void exit(int status) override {
    std::fflush(stdout);
    std::fflush(stderr);
    // Workers may still be running; end now, as the client's event loop would.
    invoke::end_process(status);
  }
};

class no_opener final : public shell::opener {
 public:
  result<void> open(const std::filesystem::path&) override {
    return make_error("no opener in orvale-invoke (use --opener-log FILE)");
  }
};

}  // namespace

int main(int argc, char** argv) {
  invoke::binary_standard_output();
  const std::vector<std::string> argv_text = invoke::arguments(argc, argv);
  argc = static_cast<int>(argv_text.size()) + 1;
  auto arg_at = [&](int index) -> const std::string& { return argv_text[static_cast<std::size_t>(index - 1)]; };
  std::optional<std::string> dialog_script;
  std::optional<std::string> opener_log;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = arg_at(i);
    if (arg == "--dialog-script" || arg == "--opener-log") {
      if (i + 1 >= argc) usage(std::string(arg) + " needs a file");
      (arg == "--dialog-script" ? dialog_script : opener_log) = arg_at(++i);
    } else if (arg == "--help" || arg == "-h") {
      std::cout << usage_text;
      return 0;
    } else if (arg == "--") {
      ++i;
      break;
    } else if (arg.size() > 1 && arg.substr(0, 2) == "--") {
      usage("unknown option " + std::string(arg));
    } else {
      break;
    }
  }
  if (i >= argc) usage("missing command name");
  std::string name = arg_at(i++);
  std::string args = "{}";
  if (i < argc) args = arg_at(i++);
  if (i < argc) usage("too many arguments");

  std::unique_ptr<shell::scripted_dialogs> dialogs;
  if (dialog_script) {
    auto script = shell::scripted_dialogs::load(paths::native_path(*dialog_script));
    if (!script) usage(script.error_text());
    dialogs = std::make_unique<shell::scripted_dialogs>(std::move(script.value()));
  } else {
    dialogs = std::make_unique<shell::scripted_dialogs>();
  }
  std::unique_ptr<shell::opener> opener;
  if (opener_log) {
    opener = std::make_unique<shell::logging_opener>(paths::native_path(*opener_log));
  } else {
    opener = std::make_unique<no_opener>();
  }
  // Declared before the pool, so that the pool's join (at the end of main) has let the worker
  // that answered leave set_value before the promise and its state are destroyed.
  std::promise<void> done;
  auto finished = done.get_future();

  auto secrets = shell::make_platform_secret_store();
  invoke_app app;
  shell::thread_pool pool(4);
  shell::services services{*dialogs, *opener, *secrets, app, pool};
  shell::reply answer([&done](result<payload> value) {
    std::string line;
    try {
      if (value && !value->bytes) {
        // A reply without out-of-band bytes is printed as it is: a scan's reply is megabytes.
        std::string& reply_text = value->json;
        reply_text += '}';
        std::fwrite("{\"ok\":", 1, 6, stdout);
        print_line(reply_text);
        done.set_value();
        return;
      }
      if (value) {
        line = "{\"ok\":" + json::to_text(value.value()) + "}";
      } else {
        line = "{\"error\":" + json::quote(value.error_text()) + "}";
      }
    } catch (const std::bad_alloc&) {
      line = "{\"error\":\"out of memory\"}";
    }
    print_line(line);
    done.set_value();
  });

  if (!dispatch_command(services, name, payload{args, std::nullopt}, std::move(answer))) {
    // The dispatcher declined: the shell's own refusal, with the name as sent.
    print_line("{\"error\":" + json::quote("Command " + name + " not found") + "}");
    return 0;
  }
  finished.wait();
  return 0;
}
