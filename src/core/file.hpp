// The file layer the commands use: open files, exclusive creation, folders, removal. Each
// platform gives the bodies (core/posix/file.cpp over POSIX descriptors, core/windows/file.cpp
// over the wide-character Win32 API); failures carry the system's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace orvale::fs {

// What the file system reports of an entry, links followed.
struct metadata {
  bool is_dir = false;
  bool is_regular = false;
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;   // last-write time, seconds since 1970 (may be negative)
  std::int64_t mtime_nsec = 0;  // 0..999,999,999
  std::uint64_t dev = 0;        // with `ino`, the entry's identity (Windows: volume serial
  std::uint64_t ino = 0;        // number and file index)
};

// A folder that names are looked up in: a folder a walk holds open (on Linux its descriptor),
// with its path text, or no folder at all, where a name is a whole path.
struct dir_ref {
  bool plain = true;
  std::intptr_t native = -1;
  std::string_view path;

  static dir_ref plain_paths() { return {}; }
};

// Metadata with links followed; the error is the system's text.
result<metadata> stat_path(std::string_view path);
// The same for `name` inside `dir` (for a plain `dir`, `name` is the path).
result<metadata> stat_at(dir_ref dir, std::string_view name);

// Why a creation failed, where the caller acts on it.
enum class failure_kind {
  other,
  exists,     // an entry of that name is there (a file, a folder, a link, also a dangling one)
  not_found,  // a folder on the way is missing
};

// One open file: closed when it goes, handed on by move only. `native` is a POSIX descriptor or
// a Win32 HANDLE.
class file {
 public:
  file() = default;
  explicit file(std::intptr_t native) noexcept : native_(native) {}
  file(file&& other) noexcept : native_(other.release()) {}
  file& operator=(file&& other) noexcept;
  file(const file&) = delete;
  file& operator=(const file&) = delete;
  ~file() { reset(); }

  explicit operator bool() const noexcept { return native_ != invalid; }
  std::intptr_t native() const noexcept { return native_; }
  std::intptr_t release() noexcept;
  void reset() noexcept;

  // One read request: the count it gave, 0 at the end of the file.
  result<std::size_t> read_some(void* buffer, std::size_t size);
  // Up to `size` bytes from `offset`, fewer only where the file ends; the file position is left
  // as it was on Linux (on Windows it follows the read).
  result<std::size_t> read_at(void* buffer, std::size_t size, std::uint64_t offset);
  // Every byte, resuming after short writes.
  result<void> write_all(const void* data, std::size_t size);
  result<void> write_all(std::string_view bytes) { return write_all(bytes.data(), bytes.size()); }
  // The size the open file reports now.
  result<std::uint64_t> size() const;
  // What the open file is.
  result<metadata> info() const;
  // The content on disk before the call returns.
  result<void> sync();
  // Closes now and reports a failure of the close itself.
  result<void> close();

  static constexpr std::intptr_t invalid = -1;

 private:
  std::intptr_t native_ = invalid;
};

// Opens an existing entry for reading only, without locking it against other programs, and
// without waiting should it be a pipe with no writer.
result<file> open_read(std::string_view path);
result<file> open_read_at(dir_ref dir, std::string_view name);

// Whether the system takes the path's final name for a device rather than a file: on Windows the
// reserved names CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 in any letter case, with
// any extension and with trailing dots or spaces ("nul.mp3", "Com1 .flac", "CON."). Never on Linux.
bool is_device_name(std::string_view path);

// Opens `name` in `dir` for reading, as above, when it is a regular file (links followed), and
// gives what it is in `meta`; fails for anything else. For a name that a listing showed as a
// regular file: one open and one look at the open file.
result<file> open_regular_at(dir_ref dir, std::string_view name, metadata& meta);

// Creates a new, empty file for writing; fails (`exists`) for any entry of that name, links not
// followed. A name that is a device's (above), or that the system opens as anything but a file
// on a disk, counts as taken.
result<file> create_new(std::string_view path, failure_kind* kind = nullptr);

// Creates or empties `path` for writing, through a link to a file; never a device.
result<file> create_or_truncate(std::string_view path);

// Opens `path` for writing at its end, created when missing.
result<file> open_append(std::string_view path);

// Creates one folder.
result<void> make_dir(std::string_view path, failure_kind* kind = nullptr);

// Creates `path` with every missing parent; a folder already at `path` is no failure, anything
// else there is.
result<void> make_dirs(std::string_view path);

// Removes a file (or a link, not its target); false when that fails.
bool remove_file(std::string_view path);

}  // namespace orvale::fs
