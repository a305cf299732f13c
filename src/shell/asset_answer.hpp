// The asset scheme's answer to one request: which local file, which part of it, with which status
// and headers. Toolkit-free, over core/file, so that it is tested on real files without a display;
// the backend only hands the answer to the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file.hpp"

namespace orvale::shell {

struct asset_answer {
  int status = 200;
  std::string content_type;
  // Beyond the CORS headers, which every answer carries.
  std::vector<std::pair<std::string, std::string>> headers;
  // The body of every answer but a whole file.
  std::string body;
  // A whole file (status 200): open, for the engine to stream without a copy in memory, and its
  // size when it was looked at.
  fs::file whole;
  std::uint64_t whole_size = 0;
};

// `range` is the request's "Range" header when it has one.
asset_answer answer_asset(std::string_view method, std::string_view uri, std::optional<std::string_view> range);

}  // namespace orvale::shell
