// The parts of the file layer that are the same on every platform.
#include "core/file.hpp"

#include <utility>
#include <vector>

#include "core/fs_walk.hpp"
#include "core/paths.hpp"

namespace orvale::fs {

file& file::operator=(file&& other) noexcept {
  if (this != &other) {
    reset();
    native_ = other.release();
  }
  return *this;
}

std::intptr_t file::release() noexcept { return std::exchange(native_, invalid); }

result<void> make_dirs(std::string_view path) {
  std::vector<std::string> pending;
  std::string current(path);
  for (;;) {
    failure_kind kind = failure_kind::other;
    auto made = make_dir(current, &kind);
    if (made.ok()) break;
    if (kind == failure_kind::not_found) {
      auto up = paths::parent(current);
      if (!up || up->empty()) return made;
      // The parent is copied out before the path is moved away: `up` views into it.
      std::string parent(*up);
      pending.push_back(std::move(current));
      current = std::move(parent);
      continue;
    }
    if (is_dir(current)) break;
    return made;
  }
  while (!pending.empty()) {
    const std::string& next = pending.back();
    auto made = make_dir(next);
    if (!made.ok() && !is_dir(next)) return made;
    pending.pop_back();
  }
  return {};
}

}  // namespace orvale::fs
