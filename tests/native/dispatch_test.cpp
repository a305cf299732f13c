// The dispatcher with stand-ins at the shell's edges: which thread answers, how often, in what
// order the secret operations take effect, and how failures inside a body are answered.
#include "commands/dispatch.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/json_bytes.hpp"
#include "shell/scripted/thread_pool.hpp"
#include "shell/sealed_memfd.hpp"

namespace orvale {
namespace {

namespace fs = std::filesystem;

// Thrown by `fake_app::exit` so that a call which may not return can be left without ending the
// test process. The catching test reads the status from it.
struct app_exited {
  int status;
};

class fake_app final : public shell::app_control {
 public:
  // Throwing satisfies `[[noreturn]]`, since control never comes back to the caller. The hook runs
  // first, so it sees the state at the moment the exit was asked for.
  [[noreturn]] void exit(int status) override {
    if (on_exit) on_exit();
    throw app_exited{status};
  }
  std::function<void()> on_exit;
};

class fake_dialogs final : public shell::file_dialogs {
 public:
  std::optional<fs::path> pick_file(const std::optional<shell::file_filter>&) override { return next(); }
  // A cancelled dialog stays `nullopt` rather than becoming an empty list; an answer becomes a
  // list of one.
  std::optional<std::vector<fs::path>> pick_files(const std::optional<shell::file_filter>&) override {
    auto p = next();
    if (!p) return std::nullopt;
    return std::vector<fs::path>{*p};
  }
  std::optional<fs::path> pick_folder() override { return next(); }
  std::optional<fs::path> save_file(const std::string& suggested) override {
    // Recorded before `next()`, so the name is kept even when the dialog is cancelled or `fail`
    // throws.
    suggested_names.push_back(suggested);
    return next();
  }
  // Every picker ends here. `fail` may throw, which simulates a broken dialog, or block and
  // return, in which case `answer` is still given.
  std::optional<fs::path> next() {
    if (fail) fail();
    return answer;
  }
  // Left empty, it stands for a dialog the user cancelled.
  std::optional<fs::path> answer;
  std::function<void()> fail;
  std::vector<std::string> suggested_names;
};

class fake_opener final : public shell::opener {
 public:
  result<void> open(const fs::path& target) override {
    opened.push_back(target.string());
    return {};
  }
  std::vector<std::string> opened;
};

// An in-memory store that logs each operation and can be slowed down.
class fake_store final : public shell::secret_store {
 public:
  result<void> store(const std::string& key, const std::string& value) override {
    // The delay is spent before the lock is taken, so overlapping operations would sleep side by
    // side and could log in any order. This fake does not put them in order itself, which is what
    // lets the log show the dispatcher's ordering.
    slow();
    std::lock_guard lock(mutex);
    log.push_back("store " + key + "=" + value);
    values[key] = value;
    return {};
  }
  result<std::optional<std::string>> read(const std::string& key) override {
    slow();
    std::lock_guard lock(mutex);
    log.push_back("read " + key);
    auto it = values.find(key);
    // An unknown key is a success that holds an empty optional, not an error; the tests see it
    // answered as `null`.
    if (it == values.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  result<void> remove(const std::string& key) override {
    slow();
    std::lock_guard lock(mutex);
    log.push_back("delete " + key);
    values.erase(key);
    return {};
  }
  void slow() {
    if (delay.count()) std::this_thread::sleep_for(delay);
  }
  // Read without the lock, so it has to be set before the first command is dispatched.
  std::chrono::milliseconds delay{0};
  std::mutex mutex;
  std::vector<std::string> log;
  std::map<std::string, std::string> values;
};

// Holds posted tasks until the test runs them.
class manual_runner final : public shell::task_runner {
 public:
  // The queue has no lock: posting and running must happen on one thread.
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void run_all() {
    while (!tasks.empty()) {
      // Taken off the queue before it runs, so a task may post others. The loop then runs those in
      // the same call.
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
  std::deque<std::function<void()>> tasks;
};

// Collects the answers of one request.
struct answers {
  // Guards `got` and `thread`, which a pool thread may write while the test waits. `thread` holds
  // the thread of the latest answer only.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<result<payload>> got;
  std::thread::id thread;

  // The callback keeps a pointer to this object, so the object must outlive every reply made from
  // it. Answers are appended rather than overwritten, so that a second answer to one request shows
  // up in the count.
  shell::reply reply() {
    return shell::reply([this](result<payload> value) {
      std::lock_guard lock(mutex);
      thread = std::this_thread::get_id();
      got.push_back(std::move(value));
      changed.notify_all();
    });
  }
  // The predicate is tested under the lock before sleeping, so an answer that came earlier is not
  // missed. After ten seconds the test is marked as failed, but the assertion leaves only this
  // helper and the caller goes on.
  void wait(std::size_t count = 1) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return got.size() >= count; }));
  }
  // `got[i]` must already exist, as the index is not checked. Values come back as JSON text, so a
  // string keeps its quotes: pong reads as `"pong"` with them, while a failure reads as `error: `
  // and its text.
  std::string text(std::size_t i = 0) {
    std::lock_guard lock(mutex);
    if (!got[i]) return "error: " + got[i].error_text();
    return json::to_text(got[i].value());
  }
};

class Dispatch : public ::testing::Test {
 protected:
  bool dispatch(std::string_view name, std::string json, answers& a,
                std::optional<std::vector<std::uint8_t>> bytes = std::nullopt) {
    return dispatch_command(services, name, payload{std::move(json), std::move(bytes)}, a.reply());
  }

  fake_dialogs dialogs;
  fake_opener opener;
  fake_store secrets;
  fake_app app;
  manual_runner tasks;
  // Declared after the fakes because members are initialised in declaration order and this one
  // refers to them.
  shell::services services{dialogs, opener, secrets, app, tasks};
};

TEST_F(Dispatch, PingIsAnsweredBeforeTheCallReturnsOnTheCallingThread) {
  answers a;
  EXPECT_TRUE(dispatch("ping", "{\"ignored\":true}", a));
  // Asserted rather than expected, because `text()` below indexes the first answer. No lock is
  // needed: the answer was made on this thread.
  ASSERT_EQ(a.got.size(), 1u);
  EXPECT_EQ(a.text(), "\"pong\"");
  EXPECT_EQ(a.thread, std::this_thread::get_id());
  EXPECT_TRUE(tasks.tasks.empty());
}

TEST_F(Dispatch, QuitAppAnswersNullThenAsksTheAppToExitWithZero) {
  answers a;
  bool answered_before_exit = false;
  // Runs inside `fake_app::exit`, so it counts the answers given before the exit was requested.
  app.on_exit = [&] { answered_before_exit = a.got.size() == 1; };
  try {
    dispatch("quit_app", "{}", a);
    FAIL() << "quit_app returned";
  } catch (const app_exited& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_TRUE(answered_before_exit);
  EXPECT_EQ(a.text(), "null");
  EXPECT_TRUE(tasks.tasks.empty());
}

TEST_F(Dispatch, UnknownNamesAreDeclinedWithoutAnswer) {
  // Near misses by case, trailing space, shortened or plural form, plus the empty name: only an
  // exact match is accepted.
  for (std::string_view name : {"Ping", "ping ", "quit", "", "store_secrets", "plugin:app|version"}) {
    answers a;
    EXPECT_FALSE(dispatch(name, "{}", a)) << name;
    EXPECT_TRUE(a.got.empty()) << name;  // the caller answers "Command {name} not found"
  }
  EXPECT_TRUE(tasks.tasks.empty());
}

TEST_F(Dispatch, EveryOtherCommandRunsAsOneTaskAndAnswersOnce) {
  const char* names[] = {"open_path",
                         "select_directory",
                         "select_lyric_file",
                         "select_audio_files",
                         "cache_playing_audio",
                         "select_audio_entries",
                         "scan_audio_directory",
                         "save_downloaded_file",
                         "read_local_file_bytes",
                         "scan_import_workspace",
                         "open_parent_directory",
                         "select_import_workspace",
                         "read_local_file_head_bytes",
                         "initialize_import_workspace",
                         "select_audio_directory_entries",
                         "save_downloaded_file_to_directory",
                         "store_secret",
                         "read_secret",
                         "delete_secret"};
  // An empty object is enough for all of them, since an error about missing arguments also counts
  // as the one answer. `run_all` empties the queue each round, so the expected task count stays at
  // one.
  for (const char* name : names) {
    answers a;
    EXPECT_TRUE(dispatch(name, "{}", a)) << name;
    EXPECT_TRUE(a.got.empty()) << name << " answered before its task ran";
    EXPECT_EQ(tasks.tasks.size(), 1u) << name;
    tasks.run_all();
    EXPECT_EQ(a.got.size(), 1u) << name;
  }
}

// The two ways bytes come beside the arguments: a vector (the scheme road) or a sealed memory
// file (the message road).
enum class carried { beside, sealed };

payload with_bytes(std::string json, const std::vector<std::uint8_t>& bytes, carried how) {
  payload p{std::move(json), std::nullopt};
  if (how == carried::beside) {
    p.bytes = bytes;
    return p;
  }
  // The shared pointer owns the descriptor: its deleter closes it when the last holder lets go, so
  // nothing else may close it. If the file cannot be made, the payload goes back without any
  // bytes.
  const int fd = shell::sealed_memfd(bytes.data(), bytes.size());
  if (fd >= 0)
    p.sealed = std::shared_ptr<const sealed_bytes>(new sealed_bytes{fd, bytes.size()}, [](const sealed_bytes* s) {
      ::close(s->fd);
      delete s;
    });
  return p;
}

TEST_F(Dispatch, TheBinaryRoadsKeepTheDecodingRulesOfTheJsonRoad) {
  for (carried how : {carried::beside, carried::sealed}) {
    SCOPED_TRACE(how == carried::beside ? "beside" : "sealed");
    // The process id keeps test processes running side by side apart. The folder is removed but
    // not created here, so the first save passes only if the command makes it.
    const fs::path folder = fs::temp_directory_path() / ("orvale-dispatch-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    std::string directory = json::quote(folder.string());
    auto send = [&](std::string json, std::vector<std::uint8_t> bytes, answers& a) {
      return dispatch_command(services, "save_downloaded_file_to_directory", with_bytes(std::move(json), bytes, how),
                              a.reply());
    };

    answers saved;
    send(R"({"directory":)" + directory + R"(,"fileName":"a.mp3"})", {0, 1, 255}, saved);
    tasks.run_all();
    EXPECT_EQ(saved.text(), json::quote((folder / "a.mp3").string()));
    std::ifstream in(folder / "a.mp3", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is given because the content starts with a zero byte; built from a plain C string
    // it would be empty.
    EXPECT_EQ(content, std::string("\x00\x01\xff", 3));

    // The keys before `bytes` are still read first, from a well-formed object.
    answers missing, malformed;
    send(R"({"fileName":"a.mp3"})", {1}, missing);
    // The closing brace is left out on purpose, which makes this object malformed although both
    // keys can be seen in it.
    send(R"({"directory":)" + directory + R"(,"fileName":"b.mp3")", {1}, malformed);
    tasks.run_all();
    EXPECT_EQ(missing.text(),
              "error: invalid args `directory` for command `save_downloaded_file_to_directory`: command "
              "save_downloaded_file_to_directory missing required key directory");
    // `rfind` with position 0 yields 0 only when the text starts with this prefix, so any detail
    // following it is left open.
    EXPECT_EQ(malformed.text().rfind("error: invalid args `directory` for command "
                                     "`save_downloaded_file_to_directory`: the arguments are not a valid JSON object",
                                     0),
              0u);
    EXPECT_FALSE(fs::exists(folder / "b.mp3"));
    fs::remove_all(folder);
  }
}

TEST_F(Dispatch, ReadRepliesCarryTheirBytesOutOfBand) {
  const fs::path file = fs::temp_directory_path() / ("orvale-dispatch-" + std::to_string(::getpid()) + ".bin");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the commands read it.
  std::ofstream(file, std::ios::binary) << "abc";
  answers whole, head;
  dispatch("read_local_file_bytes", R"({"path":)" + json::quote(file.string()) + "}", whole);
  dispatch("read_local_file_head_bytes", R"({"path":)" + json::quote(file.string()) + R"(,"maxBytes":2})", head);
  tasks.run_all();
  ASSERT_TRUE(whole.got[0]);
  EXPECT_EQ(whole.got[0].value().json, "{\"fileName\":" + json::quote(file.filename().string()) + "}");
  EXPECT_EQ(whole.got[0].value().bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  ASSERT_TRUE(head.got[0]);
  EXPECT_EQ(head.got[0].value().bytes, (std::vector<std::uint8_t>{'a', 'b'}));
  fs::remove(file);
}

TEST_F(Dispatch, SaveDialogIsPresetWithTheCleanedName) {
  answers a;
  dispatch("save_downloaded_file", R"({"fileName":" \u00a0a:b?.mp3\t","bytes":[1]})", a);
  tasks.run_all();
  EXPECT_EQ(a.text(), "null");  // the fake dialog was cancelled
  EXPECT_EQ(dialogs.suggested_names, std::vector<std::string>{"a_b_.mp3"});
}

TEST_F(Dispatch, OpenCommandsReachTheOpener) {
  answers a, b;
  dispatch("open_path", R"({"path":"/x/y"})", a);
  dispatch("open_parent_directory", R"({"path":"/x/y/z.mp3"})", b);
  tasks.run_all();
  EXPECT_EQ(a.text(), "null");
  EXPECT_EQ(b.text(), "null");
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"/x/y", "/x/y"}));
}

TEST_F(Dispatch, RunningOutOfMemoryInABodyIsAnAnswerNotACrash) {
  // Thrown from `next()` while the task runs. `run_all` catches nothing, so the test gets past it
  // only if the exception was turned into an answer inside the task.
  dialogs.fail = [] { throw std::bad_alloc(); };
  answers a;
  dispatch("select_directory", "{}", a);
  tasks.run_all();
  EXPECT_EQ(a.text(), "error: out of memory");
}

TEST_F(Dispatch, OtherExceptionsInABodyAreAnsweredWithTheirText) {
  dialogs.fail = [] { throw std::runtime_error("dialog service went away"); };
  answers a;
  dispatch("select_lyric_file", "{}", a);
  tasks.run_all();
  EXPECT_EQ(a.text(), "error: dialog service went away");
}

TEST(DispatchSecrets, OperationsTakeEffectInArrivalOrderOnAPool) {
  fake_dialogs dialogs;
  fake_opener opener;
  fake_store secrets;
  // With eight threads and this delay, operations that were merely handed to the pool would
  // overlap, and their order in the log would be left to chance.
  secrets.delay = std::chrono::milliseconds(20);
  fake_app app;
  // Declared after the fakes, so it is destroyed before the objects its tasks use.
  shell::thread_pool pool(8);
  shell::services services{dialogs, opener, secrets, app, pool};

  answers a[5];
  dispatch_command(services, "store_secret", payload{R"({"key":"k","value":"one"})", {}}, a[0].reply());
  dispatch_command(services, "delete_secret", payload{R"({"key":"k"})", {}}, a[1].reply());
  dispatch_command(services, "store_secret", payload{R"({"key":"k","value":"two"})", {}}, a[2].reply());
  dispatch_command(services, "read_secret", payload{R"({"key":"k"})", {}}, a[3].reply());
  dispatch_command(services, "read_secret", payload{R"({"key":"other"})", {}}, a[4].reply());
  // All five answers must be in before `log` is read below without its lock.
  for (auto& x : a) x.wait();
  // Store one, delete, store two, then read: any other order of these four could give `one` or
  // `null`.
  EXPECT_EQ(a[3].text(), "\"two\"");
  EXPECT_EQ(a[4].text(), "null");
  EXPECT_EQ(secrets.log, (std::vector<std::string>{"store k=one", "delete k", "store k=two", "read k", "read other"}));
}

// Refuses the first task it is given, then runs every task at once.
class refusing_once_runner final : public shell::task_runner {
 public:
  // The refusal is thrown out of `post` itself, to whoever is queueing. Later tasks run inside
  // `post` on the calling thread, so their answers are there when the dispatch returns.
  void post(std::function<void()> task) override {
    if (refuse_next) {
      refuse_next = false;
      throw std::bad_alloc();
    }
    task();
  }
  bool refuse_next = true;
};

TEST(DispatchSecrets, AnOperationThatCannotBeQueuedFailsAndLaterOnesStillRun) {
  fake_dialogs dialogs;
  fake_opener opener;
  fake_store secrets;
  fake_app app;
  refusing_once_runner runner;
  shell::services services{dialogs, opener, secrets, app, runner};

  answers refused, later;
  dispatch_command(services, "store_secret", payload{R"({"key":"k","value":"v"})", {}}, refused.reply());
  ASSERT_EQ(refused.got.size(), 1u);
  EXPECT_EQ(refused.text(), "error: out of memory");
  dispatch_command(services, "read_secret", payload{R"({"key":"k"})", {}}, later.reply());
  later.wait();
  ASSERT_EQ(later.got.size(), 1u);
  EXPECT_EQ(later.text(), "null");
  // The store that was answered as failed never reaches the store afterwards.
  EXPECT_EQ(secrets.log, std::vector<std::string>{"read k"});
}

TEST(DispatchSecrets, SecretOperationsDoNotHoldUpOtherCommands) {
  fake_dialogs dialogs;
  fake_opener opener;
  fake_store secrets;
  // Long enough for `open_path` to be answered while the store is still asleep; the check on
  // `slow` below depends on that margin.
  secrets.delay = std::chrono::milliseconds(300);
  fake_app app;
  shell::thread_pool pool(4);
  shell::services services{dialogs, opener, secrets, app, pool};

  answers slow, fast;
  dispatch_command(services, "store_secret", payload{R"({"key":"k","value":"v"})", {}}, slow.reply());
  dispatch_command(services, "open_path", payload{R"({"path":"/p"})", {}}, fast.reply());
  fast.wait();
  {
    // The pool thread may be adding its answer at this very moment, so the list is read under its
    // lock.
    std::lock_guard lock(slow.mutex);
    EXPECT_TRUE(slow.got.empty());
  }
  // The reply points into `slow`, so the test may not end before it has been used.
  slow.wait();
}

TEST(DispatchConcurrency, CommandsRunAtTheSameTimeOnThePool) {
  // Each dialog waits until the other one is open too: run one after the other, they would
  // never finish.
  fake_dialogs dialogs;
  std::mutex mutex;
  std::condition_variable both_open;
  int open_count = 0;
  // A meeting point: the first dialog raises the count to 1 and waits, the second raises it to 2
  // and wakes it, and both return normally. The five-second limit is shorter than the ten in
  // `answers::wait`, so a missing partner shows up as an error text rather than as a timeout
  // there.
  dialogs.fail = [&] {
    std::unique_lock lock(mutex);
    ++open_count;
    both_open.notify_all();
    if (!both_open.wait_for(lock, std::chrono::seconds(5), [&] { return open_count >= 2; }))
      throw std::runtime_error("the other dialog never opened");
  };
  // Set before anything is dispatched, because the pool threads read it without a lock.
  dialogs.answer = fs::path("/chosen");
  fake_opener opener;
  fake_store secrets;
  fake_app app;
  shell::thread_pool pool(4);
  shell::services services{dialogs, opener, secrets, app, pool};
  answers first, second, ping;
  dispatch_command(services, "select_directory", payload{}, first.reply());
  dispatch_command(services, "select_import_workspace", payload{}, second.reply());
  // The calling thread is never held by a command.
  dispatch_command(services, "ping", payload{}, ping.reply());
  EXPECT_EQ(ping.got.size(), 1u);
  first.wait();
  second.wait();
  EXPECT_EQ(first.text(), "\"/chosen\"");
  EXPECT_EQ(second.text(), "\"/chosen\"");
}

}  // namespace
}  // namespace orvale
