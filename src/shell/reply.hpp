// One answer to one page request. Move-only; answers exactly once. Whoever creates it decides
// where the answer goes (the web view on the main loop, orvale-invoke's standard output); a reply
// dropped unanswered answers with an error so that no page promise is left pending.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::shell {

class reply {
 public:
  using sink = std::function<void(result<payload>)>;

  reply() = default;
  explicit reply(sink target) : target_(std::make_unique<sink>(std::move(target))) {}
  reply(reply&&) noexcept = default;
  reply& operator=(reply&& other) noexcept {
    if (this != &other) {
      drop();
      target_ = std::move(other.target_);
    }
    return *this;
  }
  reply(const reply&) = delete;
  reply& operator=(const reply&) = delete;
  ~reply() { drop(); }

  void answer(result<payload> value) {
    if (!target_) return;
    auto target = std::move(target_);
    (*target)(std::move(value));
  }
  bool answered() const noexcept { return !target_; }
  // Gives the request up without answering it: for a handler that declines a request whose
  // answer the caller then sends by other means ("Command {name} not found").
  void release() noexcept { target_.reset(); }

 private:
  void drop() {
    if (target_) answer(make_error("the command ended without an answer"));
  }
  std::unique_ptr<sink> target_;
};

}  // namespace orvale::shell
