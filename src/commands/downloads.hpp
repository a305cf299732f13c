// Saving downloaded songs: into a folder the page names, under a clean name that never replaces
// anything already there, or at a path the user picks in the save dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/file.hpp"
#include "core/payload.hpp"
#include "core/result.hpp"
#include "shell/services.hpp"

namespace orvale::commands {

inline constexpr const char* not_a_folder_text = "下载目录不是有效文件夹";

// Each of \ / : * ? " < > | replaced by "_"; every other character kept in its place.
std::string sanitize_file_name(std::string_view name);

// The name that reaches the disk: White_Space trimmed from both ends, "music.mp3" when nothing
// is left, then sanitized.
std::string clean_file_name(std::string_view name);

// Stem and extension of a cleaned name for the numbered candidates. No extension when there is
// no dot, the only dot is the first character, or the name ends with a dot; "." and ".." have
// the stem "music".
struct name_parts {
  std::string stem;
  std::optional<std::string> extension;
};
name_parts split_file_name(std::string_view cleaned);

// A file created by this call, open for writing; closed on destruction.
class created_file {
 public:
  created_file(std::string path, fs::file file) : path_(std::move(path)), file_(std::move(file)) {}
  const std::string& path() const { return path_; }
  fs::file& file() { return file_; }
  // Closes the file, reporting a failure of the close itself.
  result<void> close() { return file_.close(); }

 private:
  std::string path_;
  fs::file file_;
};

// Writes all of `bytes` into `file` from where it stands. Bytes in a sealed memory file go from
// it straight into the file, copied by the kernel (Linux): no buffer of ours to fill first.
result<void> write_bytes(fs::file& file, const request_bytes& bytes);

// The milliseconds since 1970 for the last candidate (0 before 1970). Replaceable in tests.
using clock_ms = std::function<std::uint64_t()>;
std::uint64_t system_clock_ms();

// Creates a new, empty file in `folder` under the first free candidate of `cleaned`: the name
// itself, "stem (1).ext" ... "stem (999).ext", then "stem-{ms}.ext". Each candidate is one
// exclusive creation, so no entry that is there (file, folder, link, dangling link) is ever
// opened or replaced, also one created a moment earlier by someone else.
result<created_file> unique_target_path(std::string_view folder, std::string_view cleaned,
                                        const clock_ms& now = system_clock_ms);

// Command bodies. Both reply the written file's path text.
result<nlohmann::ordered_json> save_downloaded_file_to_directory(const std::string& directory,
                                                                 const std::string& file_name,
                                                                 const request_bytes& bytes,
                                                                 const clock_ms& now = system_clock_ms);
// Null when the dialog is cancelled. A file already at the chosen path is replaced only once
// the new content is completely written.
result<nlohmann::ordered_json> save_downloaded_file(shell::file_dialogs& dialogs, const std::string& file_name,
                                                    const request_bytes& bytes);

}  // namespace orvale::commands
