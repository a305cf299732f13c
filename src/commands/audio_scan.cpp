#include "commands/audio_scan.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <span>

#include "commands/lyric_lookup.hpp"
#include "commands/media_types.hpp"
#include "core/json_bytes.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/file.hpp"

namespace orvale::commands {

namespace {

local_audio_entry build_entry(std::string_view path, const fs::metadata& meta, fs::dir_ref dir,
                              const fs::folder_listing* listing = nullptr) {
  local_audio_entry entry;
  entry.path = paths::to_text(path);
  auto name = paths::final_name(path);
  entry.file_name = name && is_valid_utf8(*name) ? std::string(*name) : entry.path;
  auto ext = paths::extension(path);
  if (ext && is_valid_utf8(*ext)) entry.file_format = std::string(*ext);
  if (auto lyric = sidecar_lyric(path, dir, listing)) {
    entry.lyric_path = std::move(lyric->path);
    entry.lyric_bytes = std::move(lyric->bytes);
  }
  entry.modified_at = fs::modified_millis(meta);
  entry.file_size = meta.size;
  return entry;
}

// The walk shared by both collectors; `more_lyrics` runs for an entry without a sidecar lyric.
template <class MoreLyrics>
result<void> collect(std::string_view folder, std::vector<local_audio_entry>& out, MoreLyrics more_lyrics) {
  return fs::walk_files(folder, [&](const fs::walk_item& item) {
    if (!is_audio_file(item.name())) return;
    const fs::metadata* meta = item.meta();
    if (!meta) return;
    std::string path = item.path();
    local_audio_entry entry = build_entry(path, *meta, item.dir(), item.listing());
    if (!entry.lyric_path) more_lyrics(item, path, entry);
    out.push_back(std::move(entry));
  });
}

void append_decimal(std::string& out, std::uint64_t value) {
  char digits[20];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// An entry's object from its start through `lyricBytes`; `title`, `singer` and `album` follow.
// Shared by the entry records and the scan's reply, which writes its entries from texts it has
// already made well-formed (`valid_texts`: not checked again).
void append_entry_head(std::string& out, std::string_view path, std::string_view file_name, std::uint64_t file_size,
                       std::uint64_t modified_at, std::string_view file_format,
                       std::optional<std::string_view> lyric_path,
                       std::optional<std::span<const std::uint8_t>> lyric_bytes, bool valid_texts = false) {
  auto text = valid_texts ? json::append_valid_string : json::append_string;
  out += "{\"path\":";
  text(out, path);
  out += ",\"fileName\":";
  text(out, file_name);
  out += ",\"fileSize\":";
  append_decimal(out, file_size);
  out += ",\"modifiedAt\":";
  append_decimal(out, modified_at);
  out += ",\"fileFormat\":";
  text(out, file_format);
  out += ",\"lyricPath\":";
  if (lyric_path) {
    text(out, *lyric_path);
  } else {
    out += "null";
  }
  out += ",\"lyricBytes\":";
  if (lyric_bytes) {
    json::append_byte_array(out, *lyric_bytes);
  } else {
    out += "null";
  }
}

// Texts that stay where they were put until the arena goes: blocks are never moved or grown, so
// the scan's records can point into them, and no block is copied as the scan grows.
class text_arena {
 public:
  std::string_view keep(std::string_view text) {
    if (text.size() > left_) {
      const std::size_t size = std::max(block_size, text.size());
      blocks_.emplace_back(new char[size]);  // not zeroed: every byte is written before it is read
      at_ = blocks_.back().get();
      left_ = size;
    }
    if (!text.empty()) std::memcpy(at_, text.data(), text.size());
    std::string_view kept(at_, text.size());
    at_ += text.size();
    left_ -= text.size();
    return kept;
  }

 private:
  static constexpr std::size_t block_size = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* at_ = nullptr;
  std::size_t left_ = 0;
};

// The reply of `scan_audio_directory` from one walk: each audio file's fields are kept as the walk
// finds it (texts in an arena, small records in fixed blocks, nothing moved as the scan grows),
// the records are ordered through pointers, and the reply is written once, straight into its
// text. The entries are the ones `collect_audio_entries` gives and `audio_directory_scan_text`
// writes, byte for byte.
class scan_reply {
 public:
  void add(const fs::walk_item& item) {
    if (!is_audio_file(item.name())) return;
    const fs::metadata* meta = item.meta();
    if (!meta) return;
    // One join per folder; item.path() would build the same text for every file.
    if (item.folder() != folder_ || !prefix_ready_) {
      folder_.assign(item.folder());
      prefix_ = paths::join(folder_, "");
      prefix_ready_ = true;
    }
    path_.assign(prefix_).append(item.name());
    const std::string_view path = path_;
    std::string_view text = path;
    if (!is_valid_utf8(path)) {
      converted_ = paths::to_text(path);
      text = converted_;
    }
    auto name = paths::final_name(path);
    const std::string_view file_name = name && is_valid_utf8(*name) ? *name : text;
    std::string_view format;
    auto ext = paths::extension(path);
    if (ext && is_valid_utf8(*ext)) format = *ext;
    auto lyric = sidecar_lyric(path, item.dir(), item.listing());

    record& r = next_record();
    r.path = arena_.keep(text);
    r.file_name = keep_part(r.path, file_name);
    r.format = keep_part(r.path, format);
    if (lyric) {
      r.has_lyric = true;
      r.lyric_path = arena_.keep(lyric->path);
      if (lyric->bytes) {
        r.has_bytes = true;
        r.lyric_bytes = arena_.keep({reinterpret_cast<const char*>(lyric->bytes->data()), lyric->bytes->size()});
      }
    }
    r.size = meta->size;
    r.modified = fs::modified_millis(*meta);
    // The keys, the numbers and the punctuation take fewer than 200 characters.
    estimate_ +=
        200 + r.path.size() + r.file_name.size() + r.format.size() + r.lyric_path.size() + 4 * r.lyric_bytes.size();
  }

  // `AudioDirectoryScan` with the entries in the order of `sort_audio_entries`.
  std::string finish(std::string_view directory) {
    std::vector<const record*> order;
    order.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) order.push_back(&blocks_[i / block_records][i % block_records]);
    std::stable_sort(order.begin(), order.end(), [](const record* a, const record* b) { return a->path < b->path; });
    std::string out;
    // Texts rarely need escapes; the room left covers the directory and what a caller appends
    // (a closing brace), so that the megabytes are seldom copied to grow.
    out.reserve(estimate_ + estimate_ / 32 + 2 * directory.size() + 64);
    out += "{\"directory\":";
    json::append_string(out, directory);
    out += ",\"entries\":[";
    for (std::size_t i = 0; i < order.size(); ++i) {
      const record& r = *order[i];
      if (i) out += ',';
      // Every text is well-formed: the path text, parts of the path that were checked, and the
      // lyric's path text, which the lookup made.
      append_entry_head(out, r.path, r.file_name, r.size, r.modified, r.format,
                        r.has_lyric ? std::optional<std::string_view>(r.lyric_path) : std::nullopt,
                        r.has_bytes
                            ? std::optional<std::span<const std::uint8_t>>(std::span(
                                  reinterpret_cast<const std::uint8_t*>(r.lyric_bytes.data()), r.lyric_bytes.size()))
                            : std::nullopt,
                        true);
      out += ",\"title\":null,\"singer\":null,\"album\":null}";
    }
    out += "]}";
    return out;
  }

 private:
  struct record {
    std::string_view path;  // the entry's path text, the sort key
    std::string_view file_name;
    std::string_view format;
    std::string_view lyric_path;
    std::string_view lyric_bytes;
    bool has_lyric = false;
    bool has_bytes = false;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;
  };
  static constexpr std::size_t block_records = 4096;

  record& next_record() {
    if (count_ == blocks_.size() * block_records) blocks_.push_back(std::make_unique<record[]>(block_records));
    record& r = blocks_[count_ / block_records][count_ % block_records];
    ++count_;
    return r;
  }

  // `part` as a view into `whole` when `whole` ends with it (the final name and the extension of
  // a path do), else a copy of its own.
  std::string_view keep_part(std::string_view whole, std::string_view part) {
    if (whole.size() >= part.size() && whole.substr(whole.size() - part.size()) == part)
      return whole.substr(whole.size() - part.size());
    return arena_.keep(part);
  }

  text_arena arena_;
  std::vector<std::unique_ptr<record[]>> blocks_;
  std::size_t count_ = 0;
  std::size_t estimate_ = 0;
  std::string folder_, prefix_, path_, converted_;
  bool prefix_ready_ = false;
};

}  // namespace

void append_json(std::string& out, const local_audio_entry& e) {
  auto text_or_null = [&](const std::optional<std::string>& text) {
    if (text) {
      json::append_string(out, *text);
    } else {
      out += "null";
    }
  };
  append_entry_head(out, e.path, e.file_name, e.file_size, e.modified_at, e.file_format,
                    e.lyric_path ? std::optional<std::string_view>(*e.lyric_path) : std::nullopt,
                    e.lyric_bytes ? std::optional<std::span<const std::uint8_t>>(*e.lyric_bytes) : std::nullopt);
  out += ",\"title\":";
  text_or_null(e.title);
  out += ",\"singer\":";
  text_or_null(e.singer);
  out += ",\"album\":";
  text_or_null(e.album);
  out += '}';
}

void append_json(std::string& out, const std::vector<local_audio_entry>& entries) {
  out += '[';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    append_json(out, entries[i]);
  }
  out += ']';
}

std::string audio_directory_scan_text(std::string_view directory, const std::vector<local_audio_entry>& entries) {
  // Sized once for the whole reply (texts rarely need escapes; bytes take at most four characters).
  std::size_t estimate = directory.size() + 32;
  for (const auto& e : entries) {
    estimate += 200 + e.path.size() + e.file_name.size() + e.file_format.size();
    if (e.lyric_path) estimate += e.lyric_path->size();
    if (e.lyric_bytes) estimate += e.lyric_bytes->size() * 4;
  }
  std::string out;
  out.reserve(estimate);
  out += "{\"directory\":";
  json::append_string(out, directory);
  out += ",\"entries\":";
  append_json(out, entries);
  out += '}';
  return out;
}

bool is_audio_file(std::string_view path) {
  auto ext = paths::extension(path);
  if (!ext || !is_valid_utf8(*ext)) return false;
  return is_one_of(*ext, audio_extensions);
}

local_audio_entry build_audio_entry(std::string_view path, const fs::metadata& meta) {
  return build_entry(path, meta, fs::dir_ref::plain_paths());
}

result<void> collect_audio_entries(std::string_view folder, std::vector<local_audio_entry>& out) {
  return collect(folder, out, [](const fs::walk_item&, const std::string&, local_audio_entry&) {});
}

result<void> collect_workspace_audio_entries(std::string_view root, std::string_view folder,
                                             std::vector<local_audio_entry>& out) {
  const std::string lyrics_dir = paths::join(root, "lyrics");
  // The folders between the root and `folder`, so that an item's place below the root is known
  // when the walk starts further down (the scan itself starts at the root).
  std::vector<std::string> lead;
  if (folder != root && folder.size() > root.size() && folder.substr(0, root.size()) == root) {
    std::string_view rest = folder.substr(root.size());
    while (!rest.empty()) {
      std::size_t start = 0;
      while (start < rest.size() && paths::is_separator(rest[start])) ++start;
      if (start == rest.size()) break;
      rest.remove_prefix(start);
      std::size_t end = 0;
      while (end < rest.size() && !paths::is_separator(rest[end])) ++end;
      std::string_view part = rest.substr(0, end);
      if (part != ".") lead.emplace_back(part);
      rest.remove_prefix(end);
    }
  }
  // Asked once for the scan: the walk sees the workspace as it was when the scan started.
  const bool has_lyrics_dir = fs::is_dir(lyrics_dir);
  lyric_folders folders;
  return collect(folder, out, [&](const fs::walk_item& item, const std::string& path, local_audio_entry& entry) {
    auto stem = paths::stem(path);
    if (!stem || !is_valid_utf8(*stem) || !has_lyrics_dir) return;
    auto found = folders.find(lyrics_dir, *stem);
    if (!found) {
      std::vector<std::string_view> below(lead.begin(), lead.end());
      for (const auto& name : item.branch()) below.push_back(name);
      if (below.size() > 1 && below.front() == "songs") {
        std::string sub = lyrics_dir;
        for (std::size_t i = 1; i < below.size(); ++i) sub = paths::join(sub, below[i]);
        found = folders.find(sub, *stem);
      }
    }
    if (found) {
      entry.lyric_path = std::move(found->path);
      entry.lyric_bytes = std::move(found->bytes);
    }
  });
}

void sort_audio_entries(std::vector<local_audio_entry>& entries) {
  // Order positions, then put each entry in its place by following the cycles of the order:
  // entries are large, indices are not, and no second list of entries is made.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return entries[a].path < entries[b].path; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    // Position i wants the entry at order[i]; walk the cycle, moving each entry once.
    local_audio_entry held = std::move(entries[i]);
    std::size_t at = i;
    while (order[at] != i) {
      const std::size_t from = order[at];
      entries[at] = std::move(entries[from]);
      order[at] = at;
      at = from;
    }
    entries[at] = std::move(held);
    order[at] = at;
  }
}

result<std::vector<local_audio_entry>> scan_audio_entries(std::string_view folder) {
  auto meta = fs::stat_path(folder);
  if (!meta.ok()) return make_error("目录不存在");
  if (!meta->is_dir) return make_error("请选择文件夹");
  std::vector<local_audio_entry> entries;
  auto walked = collect_audio_entries(folder, entries);
  if (!walked.ok()) return std::move(walked).take_error();
  sort_audio_entries(entries);
  return entries;
}

result<payload> scan_audio_directory(const std::string& directory) {
  // The checks and the walk of `scan_audio_entries`, with the reply written as the walk goes
  // instead of through a list of entries.
  auto meta = fs::stat_path(directory);
  if (!meta.ok()) return make_error("目录不存在");
  if (!meta->is_dir) return make_error("请选择文件夹");
  scan_reply reply;
  auto walked = fs::walk_files(directory, [&](const fs::walk_item& item) { reply.add(item); });
  if (!walked.ok()) return std::move(walked).take_error();
  return payload{reply.finish(directory), std::nullopt};
}

}  // namespace orvale::commands
