#include "commands/secrets.hpp"

namespace orvale::commands {

result<nlohmann::ordered_json> store_secret(shell::secret_store& store, const std::string& key,
                                            const std::string& value) {
  auto stored = store.store(key, value);
  if (!stored) return std::move(stored).take_error();
  return nlohmann::ordered_json(nullptr);
}

result<nlohmann::ordered_json> read_secret(shell::secret_store& store, const std::string& key) {
  auto found = store.read(key);
  if (!found) return std::move(found).take_error();
  if (!found.value()) return nlohmann::ordered_json(nullptr);
  return nlohmann::ordered_json(*found.value());
}

result<nlohmann::ordered_json> delete_secret(shell::secret_store& store, const std::string& key) {
  auto removed = store.remove(key);
  if (!removed) return std::move(removed).take_error();
  return nlohmann::ordered_json(nullptr);
}

void serial_queue::post(shell::task_runner& runner, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (draining_) return;
    draining_ = true;
  }
  try {
    runner.post([this] { drain(); });
  } catch (...) {
    // No worker will drain. The queue was empty before this task, so it is the first: take it
    // back (the caller answers its request) and let the next post start a drain, so that one
    // failure to queue does not leave every later operation waiting.
    std::function<void()> refused;
    {
      std::lock_guard lock(mutex_);
      refused = std::move(tasks_.front());
      tasks_.pop_front();
      draining_ = false;
    }
    throw;
  }
}

void serial_queue::drain() {
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) {
        draining_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

serial_queue& secret_queue() {
  // Never destroyed: a drain may still be running on a worker while the process exits.
  static serial_queue* queue = new serial_queue;
  return *queue;
}

}  // namespace orvale::commands
