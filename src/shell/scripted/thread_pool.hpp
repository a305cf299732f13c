// A task_runner over a fixed set of worker threads, for hosts without the GTK main loop
// (orvale-invoke, tests). Tasks still queued when it is destroyed are run before it returns.
#pragma once

#include <cstddef>
#include <functional>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "shell/services.hpp"

namespace orvale::shell {

class thread_pool final : public task_runner {
 public:
  explicit thread_pool(std::size_t threads) : pool_(threads) {}
  ~thread_pool() override { pool_.join(); }
  void post(std::function<void()> task) override { asio::post(pool_, std::move(task)); }

 private:
  asio::thread_pool pool_;
};

}  // namespace orvale::shell
