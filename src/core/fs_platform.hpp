// What the folder walk asks of the platform (core/posix/fs_walk.cpp, core/windows/fs_walk.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file.hpp"

namespace orvale::fs::platform {

using identity = std::pair<std::uint64_t, std::uint64_t>;

// What a listing tells of a name without a further look.
enum class listed_type { folder, regular, unknown };

// One folder's listing: the names back to back in one text (each followed by a NUL), so that a
// listing costs no allocation per name and is reused from folder to folder.
struct listing {
  struct item {
    std::size_t offset = 0;
    std::size_t size = 0;
    listed_type type = listed_type::unknown;
    std::optional<metadata> meta;  // when the listing gave it (links followed)
  };
  std::string names;
  std::vector<item> items;
  bool complete = false;      // read to its end
  std::vector<char> scratch;  // the platform's buffer for reading it

  std::string_view name(const item& i) const { return {names.data() + i.offset, i.size}; }
  void clear() {
    names.clear();
    items.clear();
    complete = false;
  }
  item& add(std::string_view name, listed_type type) {
    item i;
    i.offset = names.size();
    i.size = name.size();
    i.type = type;
    names.append(name);
    names.push_back('\0');
    return items.emplace_back(std::move(i));
  }
};

// A folder of the walk, open while it is on the current branch and within the walk's budget of
// open folders.
struct open_folder {
  file handle;
  identity id;
};

// The walk's start folder, its text used as given; the system's text when it cannot be opened.
result<open_folder> open_start(std::string_view path);
// A sub-folder `name` of `parent` (whose text is `parent_path`; `path` is the two joined), links
// followed; nullopt when it cannot be opened.
std::optional<open_folder> open_sub(const open_folder& parent, std::string_view parent_path, std::string_view name,
                                    std::string_view path);
// The folder that holds the open folder `child` in the file system (its "..") where the platform
// can tell, else the folder at `parent_path`; nullopt when it cannot be opened. The caller checks
// that it is the folder it wants.
std::optional<open_folder> open_parent(const open_folder& child, std::string_view parent_path);
// The names of the folder just opened (without "." and ".."), in listing order, into `out`
// (cleared first). A failure part-way ends the list and leaves `out.complete` false; false when
// the folder cannot be listed at all.
bool read_listing(const open_folder& folder, std::string_view path, listing& out);
// The same for a folder named by its path; the system's text when it cannot be listed.
result<void> list_path(std::string_view path, listing& out);
// The open folder as the folder of lookups beside its items.
dir_ref as_dir(const open_folder& folder, std::string_view path);

}  // namespace orvale::fs::platform
