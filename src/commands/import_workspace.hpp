// The catalogue import workspace: set-up (`initialize_import_workspace`) and scan
// (`scan_import_workspace`, `build_workspace_scan`), both replying `ImportWorkspaceScan`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::commands {

// Counters of the statistics walk, in the reply's order.
struct workspace_file_stats {
  std::uint64_t audio = 0;
  std::uint64_t lyric = 0;
  std::uint64_t artist_images = 0;
  std::uint64_t album_images = 0;
  std::uint64_t other_images = 0;
  std::uint64_t total_files = 0;
  std::uint64_t total_bytes = 0;
};

// Those of artists, albums, songs, lyrics that are not folders (links followed) in `workspace`.
std::vector<std::string> missing_workspace_dirs(std::string_view workspace);

// Counts the files below `workspace` into `stats`; fails only when the workspace folder's own
// listing cannot be opened.
result<void> collect_workspace_stats(std::string_view workspace, workspace_file_stats& stats);

// The scan record of `directory` (its text replied unchanged), or one error text.
result<payload> build_workspace_scan(const std::string& directory);

// Command bodies.
result<payload> scan_import_workspace(const std::string& directory);
// Creates the folder (with parents), artists, albums, songs, lyrics, the three CSV templates and
// README.txt where missing, never replacing or writing through an existing entry, then scans.
result<payload> initialize_import_workspace(const std::string& directory);

}  // namespace orvale::commands
