// An opener that records what it would open instead of opening it: each target is appended to a
// log file as one line. Like the system's opener it refuses a target that does not exist, with
// the system's error text, and then records nothing.
#pragma once

#include <filesystem>
#include <mutex>

#include "shell/services.hpp"

namespace orvale::shell {

class logging_opener final : public opener {
 public:
  explicit logging_opener(std::filesystem::path log) : log_(std::move(log)) {}
  result<void> open(const std::filesystem::path& target) override;

 private:
  std::filesystem::path log_;
  std::mutex mutex_;
};

}  // namespace orvale::shell
