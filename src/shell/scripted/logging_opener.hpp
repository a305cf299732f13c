// An opener that records what it would open instead of opening it: each target is appended to a
// log file as one line. Like the system's opener it refuses a target that does not exist, with
// the system's error text, and then records nothing.
#pragma once

#include <filesystem>
#include <string_view>

#include "shell/services.hpp"

namespace orvale::shell {

// Appends `line` and a line end to the opener log at `log`. The one writer of that log, for the
// opener below and for the addresses the shell would hand to the desktop, so that lines from
// both never interleave.
result<void> append_opener_log(const std::filesystem::path& log, std::string_view line);

class logging_opener final : public opener {
 public:
  explicit logging_opener(std::filesystem::path log) : log_(std::move(log)) {}
  result<void> open(const std::filesystem::path& target) override;

 private:
  std::filesystem::path log_;
};

}  // namespace orvale::shell
