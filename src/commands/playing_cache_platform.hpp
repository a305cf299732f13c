// What the playing song's cache asks of the platform (commands/posix/playing_cache.cpp,
// commands/windows/playing_cache.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace orvale::commands::platform {

// The user's cache folder: Linux `$XDG_CACHE_HOME` when it is an absolute path, else
// `$HOME/.cache`; Windows `%LOCALAPPDATA%`. Fails with a text when the environment names none.
result<std::string> user_cache_folder();

// This process's id.
std::uint64_t own_process_id();

// True only when no process `pid` runs any more. An id the system cannot have, and a process
// that runs but may not be looked at, count as running.
bool process_has_ended(std::uint64_t pid);

// Creates the folder `path`, with every missing parent, readable only by this user where the
// platform gives new folders open permissions; a folder already there is no failure.
result<void> make_private_folder(const std::string& path);

}  // namespace orvale::commands::platform
