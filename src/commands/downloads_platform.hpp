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

// Writes `bytes` to `target`, replacing what is there only once the whole content is on disk.
result<void> replace_file(const std::string& target, const request_bytes& bytes);

}  // namespace orvale::commands::platform
