// The client's shared worker pool for asynchronous commands: standalone Asio's thread_pool with its
// default number of threads, started on first use. It is never joined: the process ends through
// app_control::exit, whatever the workers are doing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "shell/services.hpp"

namespace orvale::shell {

class worker_pool final : public task_runner {
 public:
  void post(std::function<void()> task) override {
    std::call_once(started_, [this] { pool_ = new asio::thread_pool(); });
    asio::post(*pool_, std::move(task));
  }

 private:
  std::once_flag started_;
  asio::thread_pool* pool_ = nullptr;  // deliberately leaked, see above
};

}  // namespace orvale::shell
