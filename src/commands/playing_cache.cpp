#include "commands/playing_cache.hpp"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "commands/downloads_platform.hpp"
#include "commands/playing_cache_platform.hpp"
#include "core/fs_walk.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

namespace orvale::commands {

namespace {

constexpr std::size_t name_limit = 80;

bool kept_in_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// The number a folder or file name of the cache begins with: all of `digits` for a folder, the
// digits before the "-" for a file. Only the form this program writes (no sign, no leading zero).
std::optional<std::uint64_t> leading_number(std::string_view digits) {
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string process_folder(const std::string& root, std::uint64_t pid) {
  return paths::join(root, std::to_string(pid));
}

// The numbers of a process's files, in the order of its calls.
std::atomic<std::uint64_t> next_file_number{1};

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(paths::native_path(path), ec);
}

// Removes the files of `folder` that an earlier call wrote; what cannot be removed now (a file
// the media player holds open on Windows) is tried again by the next call.
void remove_older_files(const std::string& folder, std::uint64_t number) {
  auto names = fs::list_names(folder);
  if (!names) return;
  for (const std::string& name : names.value()) {
    // Another write's content on its way to its name: that write renames or removes it.
    if (name.empty() || name.front() == '.') continue;
    const std::size_t dash = name.find('-');
    if (dash != std::string::npos) {
      auto other = leading_number(std::string_view(name).substr(0, dash));
      if (other && *other >= number) continue;  // this call's own file, or a later call's
    }
    fs::remove_file(paths::join(folder, name));
  }
}

}  // namespace

std::string clean_playing_name(std::string_view name) {
  const std::string text = lossy_utf8(name);
  std::string out;
  for (char c : text) {
    if (kept_in_name(c)) {
      out.push_back(c);
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      out.push_back('_');  // an ASCII character, or the first byte of a longer one
    }
  }
  const std::size_t first = out.find_first_not_of('.');
  out.erase(0, first == std::string::npos ? out.size() : first);
  if (out.size() > name_limit) out.resize(name_limit);
  if (out.empty()) return "audio";
  return out;
}

result<std::string> playing_root() {
  auto cache = platform::user_cache_folder();
  if (!cache) return std::move(cache).take_error();
  return paths::join(paths::join(cache.value(), "orvale"), "playing");
}

result<std::string> write_playing_file(const std::string& root, std::uint64_t pid, std::string_view file_name,
                                       const request_bytes& bytes) {
  const std::string folder = process_folder(root, pid);
  auto made = platform::make_private_folder(folder);
  if (!made) return std::move(made).take_error();
  const std::uint64_t number = next_file_number.fetch_add(1);
  const std::string target = paths::join(folder, std::to_string(number) + "-" + clean_playing_name(file_name));
  // The song plays as soon as the file is whole; after a crash the next start removes it anyway.
  auto written = platform::replace_file(target, bytes, platform::durability::cached);
  if (!written) return std::move(written).take_error();
  remove_older_files(folder, number);
  return target;
}

void remove_ended_playing_folders(const std::string& root, std::uint64_t own_pid) {
  auto names = fs::list_names(root);
  if (!names) return;
  for (const std::string& name : names.value()) {
    auto pid = leading_number(name);
    if (!pid || *pid == own_pid || !platform::process_has_ended(*pid)) continue;
    const std::string folder = paths::join(root, name);
    // Only a folder itself: a link of that name leads somewhere this program did not write.
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(paths::native_path(folder), ec))) continue;
    remove_tree(folder);
  }
}

void remove_playing_folder(const std::string& root, std::uint64_t pid) { remove_tree(process_folder(root, pid)); }

result<nlohmann::ordered_json> cache_playing_audio(const std::string& file_name, const request_bytes& bytes) {
  auto root = playing_root();
  if (!root) return std::move(root).take_error();
  auto path = write_playing_file(root.value(), platform::own_process_id(), file_name, bytes);
  if (!path) return std::move(path).take_error();
  return nlohmann::ordered_json(std::move(path).value());
}

void remove_ended_playing_folders() {
  auto root = playing_root();
  if (root) remove_ended_playing_folders(root.value(), platform::own_process_id());
}

void remove_own_playing_folder() {
  auto root = playing_root();
  if (root) remove_playing_folder(root.value(), platform::own_process_id());
}

}  // namespace orvale::commands
