/*
 * Saves bytes sent by the page to disk along two routes. A save into a named folder cleans the
 * name, claims a free candidate by creating the file, and writes through that same open file, so
 * the name cannot go to someone else between the choice and the write. A save through the dialog
 * offers the cleaned name as a suggestion and hands the chosen path to `platform::replace_file`.
 * Failures travel back as results; success replies the path as a JSON string.
 */
#include "commands/downloads.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#ifdef __linux__
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "commands/downloads_platform.hpp"
#include "core/file.hpp"
#include "core/fs_walk.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "commands/local_files.hpp"

namespace orvale::commands {

// Works byte by byte, which is sound for UTF-8: every byte of a multi-byte character is 0x80 or
// above and cannot equal one of these ASCII signs. The length stays the same.
std::string sanitize_file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|': c = '_'; break;
      default: break;
    }
  }
  return out;
}

// Trimming comes first, so a name of white space alone falls back to the default instead of
// reaching the disk. "  a/b.mp3 " becomes "a_b.mp3".
std::string clean_file_name(std::string_view name) {
  std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) return "music.mp3";
  return sanitize_file_name(trimmed);
}

name_parts split_file_name(std::string_view cleaned) {
  if (cleaned == "." || cleaned == "..") return {"music", std::nullopt};
  // The last dot decides: "a.tar.gz" splits into "a.tar" and "gz", while ".hidden" stays whole as
  // the stem.
  std::size_t dot = cleaned.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(cleaned), std::nullopt};
  std::string stem(cleaned.substr(0, dot));
  if (dot + 1 == cleaned.size()) return {std::move(stem), std::nullopt};
  return {std::move(stem), std::string(cleaned.substr(dot + 1))};
}

std::uint64_t system_clock_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge number.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

#ifdef __linux__
namespace {

// The same bytes through a buffer of ours, a piece at a time: for a file that the kernel cannot
// copy into (one opened for appending, a file system without the means).
result<void> write_by_pieces(fs::file& file, const sealed_bytes& from) {
  constexpr std::size_t piece = std::size_t{1} << 20;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(from.size, piece)));
  // Counts the bytes already written and is also the read offset: `pread` takes its position as an
  // argument and leaves the descriptor's own position alone.
  std::uint64_t done = 0;
  while (done < from.size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(from.size - done, buffer.size()));
    const ssize_t n = ::pread(from.fd, buffer.data(), want, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    // A read of 0 bytes before `from.size` would leave `done` unchanged and the loop without an
    // end.
    if (n == 0) return os_error(EIO);
    // Writes what was read, not what was asked for, since `pread` may return less than `want`.
    auto written = file.write_all(buffer.data(), static_cast<std::size_t>(n));
    if (!written) return written;
    done += static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace
#endif

result<void> write_bytes(fs::file& file, const request_bytes& bytes) {
#ifdef __linux__
  if (bytes.sealed) {
    const int out = static_cast<int>(file.native());
    const sealed_bytes& from = *bytes.sealed;
    off_t offset = 0;
    // `sendfile` moves `offset` forward itself and may copy less than asked, so the loop goes on
    // until the whole size is through.
    while (static_cast<std::uint64_t>(offset) < from.size) {
      const ssize_t n = ::sendfile(out, from.fd, &offset, static_cast<std::size_t>(from.size - offset));
      if (n < 0 && errno == EINTR) continue;
      // The fallback starts again at byte 0, so it is open only while nothing has been copied;
      // later it would write the beginning twice.
      if (n < 0 && offset == 0 && (errno == EINVAL || errno == ENOSYS)) return write_by_pieces(file, from);
      if (n < 0) return os_error(errno);
      // Sealed at the size checked on arrival, the memory file cannot end early; should it, the
      // save fails rather than stop short.
      if (n == 0) return os_error(EIO);
    }
    return {};
  }
#endif
  return file.write_all(bytes.bytes.data(), bytes.bytes.size());
}

namespace {

// Stem "song", extension "mp3" and suffix " (1)" give "song (1).mp3"; without an extension no dot
// is added.
std::string candidate(const name_parts& parts, const std::string& suffix) {
  std::string name = parts.stem + suffix;
  if (parts.extension) {
    name += '.';
    name += *parts.extension;
  }
  return name;
}

}  // namespace

result<created_file> unique_target_path(std::string_view folder, std::string_view cleaned, const clock_ms& now) {
  // Exclusive creation: fails as `exists` for any entry of that name, links not followed.
  fs::failure_kind kind = fs::failure_kind::other;
  std::string path = paths::join(folder, cleaned);
  auto created = fs::create_new(path, &kind);
  if (created) return created_file(std::move(path), std::move(created).value());
  // Only a taken name leads on to the next candidate. Any other failure ends the search and is
  // reported as it is.
  if (kind != fs::failure_kind::exists) return std::move(created).take_error();

  name_parts parts = split_file_name(cleaned);
  for (int number = 1; number <= 999; ++number) {
    path = paths::join(folder, candidate(parts, " (" + std::to_string(number) + ")"));
    created = fs::create_new(path, &kind);
    if (created) return created_file(std::move(path), std::move(created).value());
    if (kind != fs::failure_kind::exists) return std::move(created).take_error();
  }
  // The clock is asked only after the plain name and all 999 numbers were taken. This is the last
  // try, so even `exists` is returned as an error.
  path = paths::join(folder, candidate(parts, "-" + std::to_string(now())));
  created = fs::create_new(path, &kind);
  if (created) return created_file(std::move(path), std::move(created).value());
  return std::move(created).take_error();
}

namespace {

// Writes the new file completely or not at all: what a failed write created is removed.
result<void> write_and_close(created_file& file, const request_bytes& bytes) {
  auto written = write_bytes(file.file(), bytes);
  // A close that fails counts as a failed write, because the system may report a write error only
  // then.
  if (written) written = file.close();
  if (!written) {
    (void)file.close();
    // The file was created by this save, so removing it cannot touch anything that was there
    // before. It is closed first, as Windows can refuse to delete an open file.
    fs::remove_file(file.path());
  }
  return written;
}

}  // namespace

result<nlohmann::ordered_json> save_downloaded_file_to_directory(const std::string& directory,
                                                                 const std::string& file_name,
                                                                 const request_bytes& bytes, const clock_ms& now) {
  if (paths::has_nul(directory) || paths::has_nul(file_name)) return make_error(nul_in_path_text);

  if (!directory.empty() && !fs::exists(directory)) {
    auto made = platform::make_download_folder(directory);
    if (!made) return std::move(made).take_error();
  }
  // Checked after the creation above, so it also refuses an existing entry that is not a folder.
  // An empty name skips the creation and ends here.
  if (directory.empty() || !fs::is_dir(directory)) return make_error(not_a_folder_text);

  std::string cleaned = clean_file_name(file_name);
  auto file = unique_target_path(directory, cleaned, now);
  if (!file) return std::move(file).take_error();
  auto written = write_and_close(file.value(), bytes);
  if (!written) return std::move(written).take_error();
  return nlohmann::ordered_json(file->path());
}

result<nlohmann::ordered_json> save_downloaded_file(shell::file_dialogs& dialogs, const std::string& file_name,
                                                    const request_bytes& bytes) {
  std::string cleaned = clean_file_name(file_name);
  // Cleaning keeps NUL bytes, so the check is still needed on the cleaned name.
  if (paths::has_nul(cleaned)) return make_error(nul_in_path_text);
  auto chosen = dialogs.save_file(cleaned);
  if (!chosen) return nlohmann::ordered_json(nullptr);
  std::string target = paths::text_of(*chosen);
  auto saved = platform::replace_file(target, bytes);
  if (!saved) return std::move(saved).take_error();
  return nlohmann::ordered_json(target);
}

}  // namespace orvale::commands
