#include "shell/scripted/logging_opener.hpp"

#include <string>

#include "core/file.hpp"
#include "core/paths.hpp"

namespace orvale::shell {

result<void> logging_opener::open(const std::filesystem::path& target) {
  const std::string text = paths::text_of(target);
  auto info = fs::stat_path(text);
  if (!info) return std::move(info).take_error();

  std::string line = text;
  line += '\n';
  std::lock_guard lock(mutex_);
  auto log = fs::open_append(paths::text_of(log_));
  if (!log) return std::move(log).take_error();
  return log->write_all(line);
}

}  // namespace orvale::shell
