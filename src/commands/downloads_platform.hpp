// What saving downloads asks of the platform (commands/posix/downloads.cpp,
// commands/windows/downloads.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::commands::platform {

// Creates the download folder `directory`, where nothing is, with every missing parent.
result<void> make_download_folder(const std::string& directory);

// How far a written file must reach before it takes its place: a save is flushed to the disk, so
// that a crash cannot leave it empty; a cache file, of no use after a crash, only has to be whole.
enum class durability { flushed, cached };

// Writes `bytes` to `target`, replacing what is there only once the whole content is written.
result<void> replace_file(const std::string& target, const request_bytes& bytes,
                          durability durable = durability::flushed);

}  // namespace orvale::commands::platform
