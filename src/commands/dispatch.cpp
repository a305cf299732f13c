// The page's command dispatcher. A name matches only byte for byte (no trimming, no case
// folding); `ping` and `quit_app` are answered on the calling thread, every other command runs
// as a task on the worker pool, reads its arguments by key in its fixed order, runs its body and
// answers exactly once. The secret-store operations keep their arrival order on one queue.
#include <array>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/audio_scan.hpp"
#include "commands/downloads.hpp"
#include "commands/import_workspace.hpp"
#include "commands/local_files.hpp"
#include "commands/pickers.hpp"
#include "commands/playing_cache.hpp"
#include "commands/secrets.hpp"
#include "core/args.hpp"
#include "commands/dispatch.hpp"

namespace orvale {

namespace {

using nlohmann::ordered_json;
using body = std::function<result<payload>(args_reader&, const shell::services&)>;

payload to_payload(const ordered_json& value) {
  // Texts from disk are already UTF-8 here; `replace` keeps a stray byte from failing the reply.
  return payload{value.dump(-1, ' ', false, ordered_json::error_handler_t::replace), std::nullopt};
}

result<payload> to_payload(result<ordered_json> value) {
  if (!value) return std::move(value).take_error();
  return to_payload(value.value());
}

// Bodies whose replies carry their own encoding (byte arrays, large records) pass through.
result<payload> to_payload(result<payload> value) { return value; }

// What a task needs, moved in once; shared only because std::function must be copyable.
struct task_state {
  shell::services services;
  std::string command;
  payload args;
  shell::reply answer;
  body run;
};

void run_task(task_state& state) {
  try {
    result<payload> value = [&] {
      args_reader reader(state.command, std::move(state.args));
      return state.run(reader, state.services);
    }();
    state.answer.answer(std::move(value));
  } catch (const std::bad_alloc&) {
    state.answer.answer(make_error("out of memory"));
  } catch (const std::length_error&) {
    state.answer.answer(make_error("out of memory"));
  } catch (const std::exception& e) {
    state.answer.answer(make_error(e.what()));
  }
}

enum class queue { workers, secrets };

void start_task(const shell::services& services, std::string_view name, payload args, shell::reply answer, body run,
                queue where) {
  std::shared_ptr<task_state> state;
  try {
    state = std::make_shared<task_state>(task_state{services, std::string(name), {}, {}, std::move(run)});
  } catch (const std::bad_alloc&) {
    answer.answer(make_error("out of memory"));
    return;
  }
  // Moves only from here on: nothing below loses the request or its answer.
  state->args = std::move(args);
  state->answer = std::move(answer);
  try {
    auto task = [state] { run_task(*state); };
    if (where == queue::secrets) {
      commands::secret_queue().post(services.tasks, std::move(task));
    } else {
      services.tasks.post(std::move(task));
    }
  } catch (const std::bad_alloc&) {
    state->answer.answer(make_error("out of memory"));
  }
}

// Argument decoding, key by key in each command's order, then the body. The first missing or
// mistyped argument ends the command before its body runs.
#define ORVALE_ARG(var, expr) \
  auto var = (expr);          \
  if (!var) return std::move(var).take_error()

template <auto select>
result<payload> picker(args_reader&, const shell::services& s) {
  return to_payload(select(s.dialogs));
}

template <auto run>
result<payload> on_directory(args_reader& a, const shell::services&) {
  ORVALE_ARG(directory, a.text("directory"));
  return to_payload(run(directory.value()));
}

result<payload> open_path(args_reader& a, const shell::services& s) {
  ORVALE_ARG(path, a.text("path"));
  return to_payload(commands::open_path(s.open, path.value()));
}

result<payload> open_parent_directory(args_reader& a, const shell::services& s) {
  ORVALE_ARG(path, a.text("path"));
  return to_payload(commands::open_parent_directory(s.open, path.value()));
}

result<payload> save_downloaded_file(args_reader& a, const shell::services& s) {
  ORVALE_ARG(file_name, a.text("fileName"));
  ORVALE_ARG(bytes, a.bytes("bytes"));
  return to_payload(commands::save_downloaded_file(s.dialogs, file_name.value(), bytes.value()));
}

result<payload> save_downloaded_file_to_directory(args_reader& a, const shell::services&) {
  ORVALE_ARG(directory, a.text("directory"));
  ORVALE_ARG(file_name, a.text("fileName"));
  ORVALE_ARG(bytes, a.bytes("bytes"));
  return to_payload(commands::save_downloaded_file_to_directory(directory.value(), file_name.value(), bytes.value()));
}

result<payload> cache_playing_audio(args_reader& a, const shell::services&) {
  ORVALE_ARG(file_name, a.text("fileName"));
  ORVALE_ARG(bytes, a.bytes("bytes"));
  return to_payload(commands::cache_playing_audio(file_name.value(), bytes.value()));
}

result<payload> read_local_file_bytes(args_reader& a, const shell::services&) {
  ORVALE_ARG(path, a.text("path"));
  return commands::read_local_file_bytes(path.value());
}

result<payload> read_local_file_head_bytes(args_reader& a, const shell::services&) {
  ORVALE_ARG(path, a.text("path"));
  ORVALE_ARG(max_bytes, a.u64("maxBytes"));
  return commands::read_local_file_head_bytes(path.value(), max_bytes.value(), a.sealed_reply());
}

result<payload> store_secret(args_reader& a, const shell::services& s) {
  ORVALE_ARG(key, a.text("key"));
  ORVALE_ARG(value, a.text("value"));
  return to_payload(commands::store_secret(s.secrets, key.value(), value.value()));
}

result<payload> read_secret(args_reader& a, const shell::services& s) {
  ORVALE_ARG(key, a.text("key"));
  return to_payload(commands::read_secret(s.secrets, key.value()));
}

result<payload> delete_secret(args_reader& a, const shell::services& s) {
  ORVALE_ARG(key, a.text("key"));
  return to_payload(commands::delete_secret(s.secrets, key.value()));
}

#undef ORVALE_ARG

struct command {
  std::string_view name;
  queue where;
  result<payload> (*run)(args_reader&, const shell::services&);
};

// The asynchronous commands in the order the names are tested (by length, then as listed),
// the secret operations last.
constexpr std::array<command, 19> commands_table = {{
    {"open_path", queue::workers, open_path},
    {"select_directory", queue::workers, picker<commands::select_directory>},
    {"select_lyric_file", queue::workers, picker<commands::select_lyric_file>},
    {"select_audio_files", queue::workers, picker<commands::select_audio_files>},
    {"cache_playing_audio", queue::workers, cache_playing_audio},
    {"select_audio_entries", queue::workers, picker<commands::select_audio_entries>},
    {"scan_audio_directory", queue::workers, on_directory<commands::scan_audio_directory>},
    {"save_downloaded_file", queue::workers, save_downloaded_file},
    {"read_local_file_bytes", queue::workers, read_local_file_bytes},
    {"scan_import_workspace", queue::workers, on_directory<commands::scan_import_workspace>},
    {"open_parent_directory", queue::workers, open_parent_directory},
    {"select_import_workspace", queue::workers, picker<commands::select_import_workspace>},
    {"read_local_file_head_bytes", queue::workers, read_local_file_head_bytes},
    {"initialize_import_workspace", queue::workers, on_directory<commands::initialize_import_workspace>},
    {"select_audio_directory_entries", queue::workers, picker<commands::select_audio_directory_entries>},
    {"save_downloaded_file_to_directory", queue::workers, save_downloaded_file_to_directory},
    {"read_secret", queue::secrets, read_secret},
    {"store_secret", queue::secrets, store_secret},
    {"delete_secret", queue::secrets, delete_secret},
}};

}  // namespace

bool dispatch_command(const shell::services& services, std::string_view name, payload args, shell::reply answer) {
  if (name == "ping") {
    answer.answer(payload{"\"pong\"", std::nullopt});
    return true;
  }
  if (name == "quit_app") {
    // The answer goes out first: exit does not come back.
    answer.answer(payload{"null", std::nullopt});
    services.app.exit(0);
  }
  for (const command& c : commands_table) {
    if (c.name.size() != name.size() || c.name != name) continue;
    start_task(services, name, std::move(args), std::move(answer), c.run, c.where);
    return true;
  }
  // Not ours: give the request back unanswered; the caller refuses it by name.
  answer.release();
  return false;
}

}  // namespace orvale
