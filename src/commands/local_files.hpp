// Reading local files for the page (uploads, tag reading, lyric files) and opening paths in the
// system's file manager or default program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/payload.hpp"
#include "core/result.hpp"
#include "shell/services.hpp"

namespace orvale::commands {

// A head read never returns more than this, whatever it asks for.
inline constexpr std::uint64_t head_read_cap = 33'554'432;

inline constexpr const char* file_missing_text = "文件不存在，请重新选择";
inline constexpr const char* no_parent_text = "未找到所在目录";
inline constexpr const char* nul_in_path_text = "path contains a NUL character";

// `LocalFileBytes` {fileName, bytes} with the bytes out of band.
payload local_file_bytes(const std::string& file_name, std::vector<std::uint8_t> bytes);

// The first min(max_bytes, head_read_cap) bytes of the regular file at `path`. With `sealed` (a
// road that takes them so) on Linux, the kernel copies them straight into a sealed memory file
// (`payload::sealed`); otherwise they are read with one read request into `payload::bytes`.
result<payload> read_local_file_head_bytes(const std::string& path, std::uint64_t max_bytes, bool sealed = false);

// Every byte of the regular file at `path`, up to its end.
result<payload> read_local_file_bytes(const std::string& path);

// Hands `path`, unchanged and untested, to the opener. Replies null.
result<nlohmann::ordered_json> open_path(shell::opener& opener, const std::string& path);

// Hands the parent of `path` to the opener ("未找到所在目录" when there is none). Replies null.
result<nlohmann::ordered_json> open_parent_directory(shell::opener& opener, const std::string& path);

}  // namespace orvale::commands
