// The folder walk and the file-system tests over the platform's file layer.
#include "core/fs_walk.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "core/fs_platform.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

namespace orvale::fs {

using platform::identity;
using platform::listed_type;
using platform::open_folder;

bool exists(std::string_view path) { return stat_path(path).ok(); }

bool is_dir(std::string_view path) {
  auto m = stat_path(path);
  return m.ok() && m->is_dir;
}

bool is_regular_file(std::string_view path) {
  auto m = stat_path(path);
  return m.ok() && m->is_regular;
}

std::uint64_t modified_millis(const metadata& meta) {
  if (meta.mtime_sec < 0) return 0;
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  auto secs = static_cast<std::uint64_t>(meta.mtime_sec);
  std::uint64_t millis_part = static_cast<std::uint64_t>(meta.mtime_nsec) / 1'000'000;
  if (secs > (top - millis_part) / 1000) return top;
  return secs * 1000 + millis_part;
}

namespace {

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Whether some folding of names could make `listed` end like `wanted`: both have an extension,
// and the two are equal ignoring ASCII case or one of them is not ASCII. ("." never folds.)
bool extensions_may_meet(std::string_view listed, std::string_view wanted) {
  std::size_t a = listed.rfind('.');
  std::size_t b = wanted.rfind('.');
  if (a == std::string_view::npos || b == std::string_view::npos) return false;
  std::string_view x = listed.substr(a + 1);
  std::string_view y = wanted.substr(b + 1);
  if (!is_ascii(x) || !is_ascii(y)) return true;
  return ascii_iequals(x, y);
}

}  // namespace

namespace {

// ASCII letters compared without case, byte by byte otherwise.
int compare_folded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void folder_listing::index() const {
  if (indexed_) return;
  indexed_ = true;
  for (std::size_t i = 0; i < names_.size(); ++i) (is_ascii(names_[i]) ? ascii_ : non_ascii_).push_back(i);
  std::sort(ascii_.begin(), ascii_.end(),
            [&](std::size_t a, std::size_t b) { return compare_folded(names_[a], names_[b]) < 0; });
}

bool folder_listing::may_hold(std::string_view name) const {
  index();
  if (is_ascii(name)) {
    auto at = std::lower_bound(ascii_.begin(), ascii_.end(), name,
                               [&](std::size_t i, std::string_view n) { return compare_folded(names_[i], n) < 0; });
    if (at != ascii_.end() && compare_folded(names_[*at], name) == 0) return true;
  } else {
    for (std::size_t i : ascii_)
      if (extensions_may_meet(names_[i], name)) return true;
  }
  for (std::size_t i : non_ascii_)
    if (extensions_may_meet(names_[i], name)) return true;
  return false;
}

bool folder_listing::lists_regular_file(std::string_view name) const {
  if (regular_.size() != names_.size()) return false;
  index();
  if (is_ascii(name)) {
    auto at = std::lower_bound(ascii_.begin(), ascii_.end(), name,
                               [&](std::size_t i, std::string_view n) { return compare_folded(names_[i], n) < 0; });
    for (; at != ascii_.end() && compare_folded(names_[*at], name) == 0; ++at)
      if (names_[*at] == name) return regular_[*at] != 0;
    return false;
  }
  for (std::size_t i : non_ascii_)
    if (names_[i] == name) return regular_[i] != 0;
  return false;
}

walk_item::walk_item(dir_ref dir, std::string_view name, std::span<const std::string> branch,
                     std::optional<metadata> known, bool known_failed, const folder_listing* listing)
    : dir_(dir),
      folder_(dir.path),
      name_(name),
      branch_(branch),
      meta_(std::move(known)),
      tried_(meta_.has_value() || known_failed),
      listing_(listing) {}

std::string walk_item::path() const { return paths::join(folder_, name_); }

const metadata* walk_item::meta() const {
  if (!tried_) {
    tried_ = true;
    auto m = stat_at(dir_, name_);
    if (m.ok()) meta_ = *m;
  }
  return meta_ ? &*meta_ : nullptr;
}

result<std::vector<std::string>> list_names(std::string_view folder) {
  bool complete = false;
  return list_names(folder, complete);
}

result<std::vector<std::string>> list_names(std::string_view folder, bool& complete) {
  platform::listing names;
  auto listed_ok = platform::list_path(folder, names);
  complete = names.complete;
  if (!listed_ok.ok()) return std::move(listed_ok).take_error();
  std::vector<std::string> out;
  out.reserve(names.items.size());
  for (const auto& item : names.items) out.emplace_back(names.name(item));
  return out;
}

result<void> walk_files(std::string_view start, const walk_visitor& visit, std::size_t open_folders) {
  // Sub-folders are opened relative to their parent where the platform can (so that the length
  // of the full path never matters there). The folders of the current branch stay open while
  // they fit in the budget; beyond it the shallowest ones (but the start folder) are closed, and
  // opened again when the walk comes back to them with sub-folders still to enter.
  open_folders = std::max<std::size_t>(open_folders, 3);
  struct frame {
    std::string path;
    std::optional<open_folder> folder;
    identity id;
    std::vector<std::string> folders;  // sub-folders still to enter, in listing order
    std::size_t next = 0;
  };

  std::vector<frame> stack;
  std::set<identity> open_branch;   // identities of the folders on the current branch
  std::vector<std::string> branch;  // names from the start folder down to the top frame
  std::size_t open_count = 0;
  std::size_t shallowest = 1;  // no frame above this one (but the start's) is open
  platform::listing names;     // reused from folder to folder
  std::vector<std::string_view> all_names;
  std::vector<char> regular;

  // Lists the opened folder, visits its files and pushes its frame.
  auto enter = [&](std::string path, open_folder folder) {
    frame f{std::move(path), std::move(folder), {}, {}, 0};
    f.id = f.folder->id;
    const dir_ref dir = platform::as_dir(*f.folder, f.path);
    if (platform::read_listing(*f.folder, f.path, names)) {
      all_names.clear();
      regular.clear();
      for (const auto& item : names.items) {
        all_names.push_back(names.name(item));
        regular.push_back(item.type == listed_type::regular ? 1 : 0);
      }
      folder_listing listing(all_names, regular);
      // A listing that ended early cannot tell which names are missing: lookups then ask the disk.
      const folder_listing* known_names = names.complete ? &listing : nullptr;
      for (auto& item : names.items) {
        const std::string_view name = names.name(item);
        if (item.type == listed_type::folder) {
          f.folders.emplace_back(name);
          continue;
        }
        if (item.type == listed_type::regular) {
          visit(walk_item(dir, name, branch, std::move(item.meta), false, known_names));
          continue;
        }
        // A link, or a file system that does not report types: look with links followed.
        auto m = stat_at(dir, name);
        if (m.ok() && m->is_dir) {
          f.folders.emplace_back(name);
          continue;
        }
        std::optional<metadata> known;
        if (m.ok()) known = *m;
        visit(walk_item(dir, name, branch, std::move(known), !m.ok(), known_names));
      }
    }
    open_branch.insert(f.id);
    ++open_count;
    stack.push_back(std::move(f));
  };

  auto close_frame = [&](frame& f) {
    if (f.folder) {
      f.folder.reset();
      --open_count;
    }
  };

  // Opens `stack[level]` again (closed for the budget): through its open child `child` when that
  // leads back to it, else name by name from the nearest open folder above it. False when it is
  // gone or is another folder now.
  auto reopen = [&](std::size_t level, const open_folder* child) {
    frame& f = stack[level];
    std::optional<open_folder> again;
    if (child) {
      again = platform::open_parent(*child, f.path);
      if (again && again->id != f.id) again.reset();  // reached through a link: ".." is elsewhere
    }
    if (!again) {
      std::size_t from = level;
      while (from > 0 && !stack[from].folder) --from;
      const open_folder* at = &*stack[from].folder;
      std::optional<open_folder> step;
      for (std::size_t i = from + 1; i <= level; ++i) {
        // branch[i - 1] is the name of stack[i] inside stack[i - 1].
        auto next = platform::open_sub(*at, stack[i - 1].path, branch[i - 1], stack[i].path);
        if (!next) return false;
        step = std::move(next);
        at = &*step;
      }
      if (!step || step->id != f.id) return false;
      again = std::move(step);
    }
    f.folder = std::move(again);
    ++open_count;
    shallowest = std::min(shallowest, level);
    return true;
  };

  auto first = platform::open_start(start);
  if (!first.ok()) return std::move(first).take_error();
  enter(std::string(start), std::move(first).value());

  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next == top.folders.size()) {
      const std::size_t level = stack.size() - 1;
      open_branch.erase(top.id);
      // The parent is needed again for its next sub-folder: open it while this one still is.
      if (level > 0) {
        frame& parent = stack[level - 1];
        if (!parent.folder && parent.next < parent.folders.size() &&
            !reopen(level - 1, top.folder ? &*top.folder : nullptr))
          parent.next = parent.folders.size();  // gone meanwhile: contributes nothing more
      }
      close_frame(stack.back());
      stack.pop_back();
      if (!branch.empty()) branch.pop_back();
      // Every frame below the start's that is left and lies above `shallowest` is closed; new
      // frames come below it.
      shallowest = std::min(shallowest, std::max<std::size_t>(stack.size(), 1));
      continue;
    }
    if (!top.folder) {  // not reached: a frame with sub-folders left is open
      top.next = top.folders.size();
      continue;
    }
    const std::string& name = top.folders[top.next++];
    std::string sub = paths::join(top.path, name);
    // Room for one more: close the shallowest open folder below the start's, never the parent.
    while (open_count >= open_folders && shallowest + 1 < stack.size()) {
      close_frame(stack[shallowest]);
      ++shallowest;
      while (shallowest + 1 < stack.size() && !stack[shallowest].folder) ++shallowest;
    }
    auto sub_folder = platform::open_sub(*stack.back().folder, stack.back().path, name, sub);
    if (!sub_folder) continue;                        // cannot be listed: contributes nothing
    if (open_branch.count(sub_folder->id)) continue;  // a link back up the branch
    branch.push_back(name);
    enter(std::move(sub), std::move(*sub_folder));  // may reallocate `stack`: `top` is dead now
  }
  return {};
}

}  // namespace orvale::fs
