// The folder walk and the file-system tests over the platform's file layer.
#include "core/fs_walk.hpp"

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "core/fs_platform.hpp"
#include "core/paths.hpp"

namespace orvale::fs {

using platform::identity;
using platform::listed;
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

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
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
  return ascii_lower(x) == ascii_lower(y);
}

}  // namespace

bool folder_listing::may_hold(std::string_view name) const {
  if (!indexed_) {
    indexed_ = true;
    for (std::string_view listed : names_) {
      if (is_ascii(listed)) {
        ascii_lower_.insert(ascii_lower(listed));
      } else {
        non_ascii_.push_back(listed);
      }
    }
  }
  if (is_ascii(name)) {
    if (ascii_lower_.count(ascii_lower(name))) return true;
  } else {
    for (std::string_view listed : names_)
      if (is_ascii(listed) && extensions_may_meet(listed, name)) return true;
  }
  for (std::string_view listed : non_ascii_)
    if (extensions_may_meet(listed, name)) return true;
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
  complete = false;
  std::vector<listed> names;
  auto listed_ok = platform::list_path(folder, names, complete);
  if (!listed_ok.ok()) return std::move(listed_ok).take_error();
  std::vector<std::string> out;
  out.reserve(names.size());
  for (auto& item : names) out.push_back(std::move(item.name));
  return out;
}

result<void> walk_files(std::string_view start, const walk_visitor& visit) {
  // Each folder on the current branch stays open (on Linux a sub-folder is opened relative to
  // its parent, so that the length of the full path never matters there).
  struct frame {
    std::string path;
    open_folder folder;
    std::vector<std::string> folders;  // sub-folders still to enter, in listing order
    std::size_t next = 0;
  };

  std::vector<frame> stack;
  std::set<identity> open_branch;  // identities of the folders on the current branch
  std::vector<std::string> branch;  // names from the start folder down to the top frame

  // Lists the opened folder, visits its files and pushes its frame.
  auto enter = [&](std::string path, open_folder folder) {
    std::vector<listed> names;
    bool complete = false;
    frame f{std::move(path), std::move(folder), {}, 0};
    const dir_ref dir = platform::as_dir(f.folder, f.path);
    if (platform::read_listing(f.folder, f.path, names, complete)) {
      std::vector<std::string_view> all_names;
      all_names.reserve(names.size());
      for (const listed& item : names) all_names.push_back(item.name);
      folder_listing listing(all_names);
      // A listing that ended early cannot tell which names are missing: lookups then ask the disk.
      const folder_listing* known_names = complete ? &listing : nullptr;
      for (listed& item : names) {
        if (item.type == listed_type::folder) {
          f.folders.push_back(item.name);
          continue;
        }
        if (item.type == listed_type::regular) {
          visit(walk_item(dir, item.name, branch, std::move(item.meta), false, known_names));
          continue;
        }
        // A link, or a file system that does not report types: look with links followed.
        auto m = stat_at(dir, item.name);
        if (m.ok() && m->is_dir) {
          f.folders.push_back(item.name);
          continue;
        }
        std::optional<metadata> known;
        if (m.ok()) known = *m;
        visit(walk_item(dir, item.name, branch, std::move(known), !m.ok(), known_names));
      }
    }
    open_branch.insert(f.folder.id);
    stack.push_back(std::move(f));
  };

  auto first = platform::open_start(start);
  if (!first.ok()) return std::move(first).take_error();
  enter(std::string(start), std::move(first).value());

  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next == top.folders.size()) {
      open_branch.erase(top.folder.id);
      stack.pop_back();
      if (!branch.empty()) branch.pop_back();
      continue;
    }
    const std::string& name = top.folders[top.next++];
    std::string sub = paths::join(top.path, name);
    auto sub_folder = platform::open_sub(top.folder, top.path, name, sub);
    if (!sub_folder) continue;  // cannot be listed: contributes nothing
    if (open_branch.count(sub_folder->id)) continue;  // a link back up the branch
    branch.push_back(name);
    enter(std::move(sub), std::move(*sub_folder));  // may reallocate `stack`: `top` is dead now
  }
  return {};
}

}  // namespace orvale::fs
