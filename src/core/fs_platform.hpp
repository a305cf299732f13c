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

struct listed {
  std::string name;
  listed_type type = listed_type::unknown;
  std::optional<metadata> meta;  // when the listing gave it (links followed)
};

// A folder of the walk, held open while it is on the current branch.
struct open_folder {
  file handle;
  identity id;
};

// The walk's start folder, its text used as given; the system's text when it cannot be opened.
result<open_folder> open_start(std::string_view path);
// A sub-folder `name` of `parent` (whose text is `parent_path`; `path` is the two joined), links
// followed; nullopt when it cannot be opened.
std::optional<open_folder> open_sub(const open_folder& parent, std::string_view parent_path,
                                    std::string_view name, std::string_view path);
// The names of the open folder (without "." and ".."), in listing order. A failure part-way ends
// the list and leaves `complete` false; false when the folder cannot be listed at all.
bool read_listing(const open_folder& folder, std::string_view path, std::vector<listed>& out, bool& complete);
// The same for a folder named by its path; the system's text when it cannot be listed.
result<void> list_path(std::string_view path, std::vector<listed>& out, bool& complete);
// The open folder as the folder of lookups beside its items.
dir_ref as_dir(const open_folder& folder, std::string_view path);

}  // namespace orvale::fs::platform
