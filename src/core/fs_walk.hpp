// File-system tests and the folder walk shared by the audio scans and the workspace statistics.
//
// Every test follows symbolic links; an entry whose metadata cannot be read counts as missing.
// The walk keeps its pending folders in a list of its own (depth is not bounded by the thread's
// stack), holds at most a fixed number of folders open at once whatever the depth (a folder
// closed for that is opened again through its child or from the start folder when the walk comes
// back to it), never enters a folder whose identity (device and file number) is already on the
// current branch, passes over sub-folders that cannot be listed and ends a listing quietly where
// reading it fails; only the starting folder's listing can fail the walk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file.hpp"
#include "core/result.hpp"

namespace orvale::fs {

bool exists(std::string_view path);
bool is_dir(std::string_view path);
// An existing regular file (links followed).
bool is_regular_file(std::string_view path);

// Last-write time in whole milliseconds since 1970: 0 before 1970, saturating at the top.
std::uint64_t modified_millis(const metadata& meta);

// The names of one walked folder as it was listed, so that lookups beside an item can skip names
// that cannot be there.
class folder_listing {
 public:
  // `regular`, when given, tells for each name whether the listing showed it as a regular file
  // itself (not a link, a folder or anything else).
  explicit folder_listing(std::span<const std::string_view> names, std::span<const char> regular = {})
      : names_(names), regular_(regular) {}
  // False only when no listed name can be `name`: none equals it ignoring ASCII case, and none
  // with non-ASCII bytes (which a disk that ignores case might fold to it) has an extension that
  // could be `name`'s.
  bool may_hold(std::string_view name) const;
  // Whether `name` itself, exactly as written, was listed as a regular file.
  bool lists_regular_file(std::string_view name) const;

 private:
  void index() const;

  std::span<const std::string_view> names_;
  std::span<const char> regular_;
  mutable bool indexed_ = false;
  mutable std::vector<std::size_t> ascii_;      // positions of the ASCII names, by lower-cased name
  mutable std::vector<std::size_t> non_ascii_;  // positions of the other names
};

// One name of a walked folder that is not a folder (links followed).
class walk_item {
 public:
  // `dir.path` is the item's folder.
  walk_item(dir_ref dir, std::string_view name, std::span<const std::string> branch, std::optional<metadata> known,
            bool known_failed, const folder_listing* listing = nullptr);

  // The folder's path text as the walk built it (the start text joined with each folder name).
  std::string_view folder() const { return folder_; }
  // The name as listed.
  std::string_view name() const { return name_; }
  // folder() joined with name().
  std::string path() const;
  // The folder names between the start folder and this item's folder, in order.
  std::span<const std::string> branch() const { return branch_; }
  // The item's folder, valid during the visit: for lookups beside the item.
  dir_ref dir() const { return dir_; }
  // Metadata with links followed, read at most once; nullptr when it cannot be read.
  const metadata* meta() const;
  // The listing of the item's folder; nullptr when the item was not produced by a walk, or when
  // reading that listing failed part-way (it then cannot tell which names are missing).
  const folder_listing* listing() const { return listing_; }

 private:
  dir_ref dir_;
  std::string_view folder_;
  std::string_view name_;
  std::span<const std::string> branch_;
  mutable std::optional<metadata> meta_;
  mutable bool tried_;
  const folder_listing* listing_;
};

using walk_visitor = std::function<void(const walk_item&)>;

// The names in one folder's listing (without "." and ".."), in listing order; a failure while
// reading ends the list quietly. Fails, with the system's text, only when the listing cannot be
// opened.
result<std::vector<std::string>> list_names(std::string_view folder);
// The same; `complete` tells whether the listing was read to its end.
result<std::vector<std::string>> list_names(std::string_view folder, bool& complete);

// How many folders a walk holds open at most (the start folder among them); a walk also opens
// at most one file at a time beside them, in its visitor.
inline constexpr std::size_t walk_open_folders = 16;

// Walks `start` (its text used as given) and every folder below it, calling `visit` for each name
// that is not a folder. Fails only when the start folder's own listing cannot be opened, with the
// system's text. `open_folders` (at least 3) bounds the folders held open at once.
result<void> walk_files(std::string_view start, const walk_visitor& visit,
                        std::size_t open_folders = walk_open_folders);

}  // namespace orvale::fs
