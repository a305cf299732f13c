#include "commands/lyric_lookup.hpp"

#include <algorithm>
#include <cstdint>

#include "commands/media_types.hpp"
#include "core/file.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

namespace orvale::commands {

namespace {

// Reads the lyric file `name` in `dir` (a plain `dir`: `name` is the path); `path` is the path as
// the lookup built it, which is what the entry reports. `listing`, when given, is what `dir`
// held when it was listed.
std::optional<lyric_file> read_lyric_at(fs::dir_ref dir, std::string_view name, std::string_view path,
                                        const fs::folder_listing* listing = nullptr) {
  std::optional<fs::metadata> meta;
  fs::file fd;
  // A name listed as a regular file is opened at once (and looked at through the open file).
  if (listing && listing->lists_regular_file(name)) {
    fs::metadata opened_meta;
    auto opened = fs::open_regular_at(dir, name, opened_meta);
    if (opened) {
      meta = opened_meta;
      fd = std::move(opened).value();
    }
  }
  lyric_file found{paths::to_text(path), std::nullopt};
  if (!fd) {
    auto looked = fs::stat_at(dir, name);
    if (!looked.ok() || looked->is_dir) return std::nullopt;
    meta = *looked;
    // Only a regular file is read: a pipe, a socket or a device named like a lyric file is never
    // opened, so it cannot hold the scan.
    if (!meta->is_regular || meta->size > max_lyric_bytes) return found;
    // The open does not wait all the same, should the name be swapped for a pipe after the look.
    auto opened = fs::open_read_at(dir, name);
    if (!opened) return found;
    fd = std::move(opened).value();
  }
  if (meta->size > max_lyric_bytes) return found;
  // Never more than one byte past the cap: a file that grew since the size test (or was swapped
  // for something endless) is refused instead of read whole. A read that gives exactly the size
  // the file reported ends it.
  std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(meta->size, max_lyric_bytes) + 1);
  std::size_t filled = 0;
  bool failed = false;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > max_lyric_bytes) break;
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, max_lyric_bytes + 1));
    }
    auto got = fd.read_some(bytes.data() + filled, bytes.size() - filled);
    if (!got) {
      failed = true;
      break;
    }
    if (*got == 0) break;
    filled += *got;
    if (filled == meta->size && filled < bytes.size()) break;
  }
  fd.reset();
  if (failed || filled > max_lyric_bytes) return found;
  bytes.resize(filled);
  found.bytes = std::move(bytes);
  return found;
}

// The three candidates <folder>/<stem>.{lrc,txt,krc}; `dir`, when not plain, is `folder` as a
// walk holds it open, so each look is one call, and `listing`, when given, is what that
// folder held when it was listed: a candidate that cannot be among those names is not looked up.
std::optional<lyric_file> find_lyric_in(fs::dir_ref dir, std::string_view folder, std::string_view stem,
                                        const fs::folder_listing* listing = nullptr) {
  for (std::string_view ext : lyric_extensions) {
    std::string name;
    name.reserve(stem.size() + 1 + ext.size());
    name.append(stem).append(".").append(ext);
    if (listing && !listing->may_hold(name)) continue;
    std::string path = paths::join(folder, name);
    auto found = dir.plain ? read_lyric_at(dir, path, path) : read_lyric_at(dir, name, path, listing);
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<lyric_file> sidecar_lyric(std::string_view audio_path, fs::dir_ref dir,
                                        const fs::folder_listing* listing) {
  auto stem = paths::stem(audio_path);
  if (!stem || !is_valid_utf8(*stem)) return std::nullopt;
  auto folder = paths::parent(audio_path);
  if (!folder) return std::nullopt;
  return find_lyric_in(dir, *folder, *stem, listing);
}

std::optional<lyric_file> lyric_folders::find(const std::string& folder, std::string_view stem) {
  auto& slot = cache_[folder];
  if (!slot) slot = load(folder);
  if (slot->missing) return std::nullopt;
  return find_lyric_in(fs::dir_ref::plain_paths(), folder, stem, slot->listing ? &*slot->listing : nullptr);
}

std::unique_ptr<lyric_folders::listed_folder> lyric_folders::load(const std::string& folder) {
  auto f = std::make_unique<listed_folder>();
  bool complete = false;
  auto names = fs::list_names(folder, complete);
  if (!names.ok()) {
    f->missing = !fs::is_dir(folder);
    return f;
  }
  if (!complete) return f;  // a listing cut short cannot rule names out: ask the disk
  f->names = std::move(names.value());
  f->views.assign(f->names.begin(), f->names.end());
  f->listing.emplace(f->views);
  return f;
}

std::optional<lyric_file> read_lyric_file(std::string_view path) {
  return read_lyric_at(fs::dir_ref::plain_paths(), path, path);
}

std::optional<lyric_file> find_sidecar_lyric(std::string_view audio_path) {
  return sidecar_lyric(audio_path, fs::dir_ref::plain_paths(), nullptr);
}

}  // namespace orvale::commands
