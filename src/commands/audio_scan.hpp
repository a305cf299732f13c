// Local audio files as the page sees them (`LocalAudioEntry`), their lyric files, the folder
// scans and the command `scan_audio_directory`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs_walk.hpp"
#include "core/payload.hpp"
#include "core/result.hpp"

namespace orvale::commands {

// Lyric files larger than this travel without their bytes.
inline constexpr std::size_t max_lyric_bytes = 2'097'152;

// A lyric file found for an audio file: its path text and, when it could be read whole and
// holds at most `max_lyric_bytes`, its bytes.
struct lyric_file {
  std::string path;
  std::optional<std::vector<std::uint8_t>> bytes;
};

// One local audio file. Serialised with the keys path, fileName, fileSize, modifiedAt,
// fileFormat, lyricPath, lyricBytes, title, singer, album, in this order.
struct local_audio_entry {
  std::string path;       // page text
  std::string file_name;  // final name, or the whole path text when it has none / is not UTF-8
  std::uint64_t file_size = 0;
  std::uint64_t modified_at = 0;  // milliseconds since 1970
  std::string file_format;        // extension as on disk; "" when none or not UTF-8
  std::optional<std::string> lyric_path;
  std::optional<std::vector<std::uint8_t>> lyric_bytes;
  std::optional<std::string> title;
  std::optional<std::string> singer;
  std::optional<std::string> album;
};

// Reply texts, written straight into `out` (lyric bytes never become a DOM of numbers): one
// entry as a JSON object with its keys in order, and a JSON array of entries.
void append_json(std::string& out, const local_audio_entry& entry);
void append_json(std::string& out, const std::vector<local_audio_entry>& entries);
// `AudioDirectoryScan`: {directory, entries}.
std::string audio_directory_scan_text(std::string_view directory, const std::vector<local_audio_entry>& entries);

// The extension is UTF-8 and one of mp3, flac, wav, m4a, aac, ogg (ASCII case ignored).
// Looks at the name only.
bool is_audio_file(std::string_view path);

// nullopt when `path` does not exist or is a folder (links followed). Otherwise its path text
// with the bytes when the file is a regular file of at most `max_lyric_bytes` whose read
// succeeds; the read takes at most one byte beyond the cap, so a file that grows meanwhile
// still travels without bytes.
std::optional<lyric_file> read_lyric_file(std::string_view path);

// The first of <stem>.lrc, <stem>.txt, <stem>.krc beside `audio_path` that `read_lyric_file`
// accepts; nullopt when the stem is missing or not UTF-8, or none is found.
std::optional<lyric_file> find_sidecar_lyric(std::string_view audio_path);

// One entry from a path and its metadata (links followed, read by the caller). Runs the
// sidecar lookup; title, singer and album stay null.
local_audio_entry build_audio_entry(std::string_view path, const fs::metadata& meta);

// Appends every audio file below `folder` to `out`. Fails only when `folder`'s own listing
// cannot be opened.
result<void> collect_audio_entries(std::string_view folder, std::vector<local_audio_entry>& out);

// The same walk over a workspace, with two more lyric lookups for files without a sidecar:
// <root>/lyrics/<stem>.{lrc,txt,krc} and, below <root>/songs/A/B, <root>/lyrics/A/B/<stem>.*.
result<void> collect_workspace_audio_entries(std::string_view root, std::string_view folder,
                                             std::vector<local_audio_entry>& out);

// Stable sort by `path`, comparing UTF-8 bytes (code-point order).
void sort_audio_entries(std::vector<local_audio_entry>& entries);

// Checks the folder ("目录不存在", "请选择文件夹"), walks it and sorts the result.
result<std::vector<local_audio_entry>> scan_audio_entries(std::string_view folder);

// Command body: `AudioDirectoryScan` of `directory`, its text replied unchanged.
result<payload> scan_audio_directory(const std::string& directory);

}  // namespace orvale::commands
