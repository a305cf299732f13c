// The playing song's bytes in a private cache file, which the media player reads by its file
// address: `<cache>/orvale/playing/<pid>/<n>-<clean name>`, one folder per running process, its
// files numbered by a process-wide counter. Only the newest file of a process is kept; the folder
// of a process that has ended goes at the next start, and the program's own at its normal end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::commands {

// The name part of a cache file: ASCII letters, digits, ".", "_" and "-" kept, every other
// character (and every byte that is not valid UTF-8) written as one "_", leading dots removed,
// cut to at most 80 characters, "audio" when nothing is left.
std::string clean_playing_name(std::string_view name);

// `<cache>/orvale/playing`, from the environment (platform::user_cache_folder).
result<std::string> playing_root();

// Writes `bytes` as the next file of process `pid` below `root` and removes the older files of
// that folder, best effort (one the media player still holds open stays until a later call).
// Files of a later call, and another write's temporary, are left alone. Gives the file's path.
result<std::string> write_playing_file(const std::string& root, std::uint64_t pid, std::string_view file_name,
                                       const request_bytes& bytes);

// Removes every folder below `root` named after a process that has ended, except `own_pid`'s.
// Best effort: nothing is reported.
void remove_ended_playing_folders(const std::string& root, std::uint64_t own_pid);

// Removes the folder of process `pid` below `root` with everything in it, best effort.
void remove_playing_folder(const std::string& root, std::uint64_t pid);

// Command body: the written file's absolute path.
result<nlohmann::ordered_json> cache_playing_audio(const std::string& file_name, const request_bytes& bytes);

// The start's and the normal end's clean-ups, for this process, below playing_root().
void remove_ended_playing_folders();
void remove_own_playing_folder();

}  // namespace orvale::commands
