/*
 * Stats the target first, so a failed lookup returns its error before the log is touched; the log
 * is opened anew for every line.
 */
#include "shell/scripted/logging_opener.hpp"

#include <mutex>
#include <string>

#include "core/file.hpp"
#include "core/paths.hpp"

namespace orvale::shell {

result<void> append_opener_log(const std::filesystem::path& log, std::string_view line) {
  // One lock for the whole process, so appends to different logs also wait for each other.
  static std::mutex mutex;
  std::string text(line);
  text += '\n';
  std::lock_guard lock(mutex);
  auto file = fs::open_append(paths::text_of(log));
  if (!file) return std::move(file).take_error();
  return file->write_all(text);
}

result<void> logging_opener::open(const std::filesystem::path& target) {
  const std::string text = paths::text_of(target);
  auto info = fs::stat_path(text);
  if (!info) return std::move(info).take_error();
  return append_opener_log(log_, text);
}

}  // namespace orvale::shell
