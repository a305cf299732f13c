// The page's secret-store operations over the shell's protected store, and the one queue that
// carries them out in the order they arrive.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "shell/services.hpp"

namespace orvale::commands {

// Null after `value` is stored under `key`, replacing any earlier value.
result<nlohmann::ordered_json> store_secret(shell::secret_store& store, const std::string& key,
                                            const std::string& value);
// The stored text, or null when none is stored.
result<nlohmann::ordered_json> read_secret(shell::secret_store& store, const std::string& key);
// Null once `key` holds no value; also when it held none.
result<nlohmann::ordered_json> delete_secret(shell::secret_store& store, const std::string& key);

// Runs tasks one after another in the order they were posted, borrowing a worker of the given
// runner only while there is work. A store then delete then read of one key take effect in
// that order even though each arrives as its own request.
class serial_queue {
 public:
  void post(shell::task_runner& runner, std::function<void()> task);

 private:
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool draining_ = false;
};

// The queue of the three secret operations.
serial_queue& secret_queue();

}  // namespace orvale::commands
