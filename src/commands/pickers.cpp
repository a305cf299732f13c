#include "commands/pickers.hpp"

#include <string>
#include <vector>

#include "commands/audio_scan.hpp"
#include "core/fs_walk.hpp"
#include "core/paths.hpp"

namespace orvale::commands {

namespace {

using json = nlohmann::ordered_json;

shell::file_filter audio_filter() { return {"Audio", {"mp3", "flac", "wav", "m4a", "aac", "ogg"}}; }
shell::file_filter lyric_filter() { return {"Lyric", {"lrc", "txt", "krc"}}; }

// From here on a chosen path is its page text: what the page gets is what the command reads.
std::string text_of(const std::filesystem::path& chosen) { return paths::to_text(chosen.native()); }

std::vector<std::string> texts_of(const std::vector<std::filesystem::path>& chosen) {
  std::vector<std::string> out;
  out.reserve(chosen.size());
  for (const auto& p : chosen) out.push_back(text_of(p));
  return out;
}

result<json> one_folder(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_folder();
  if (!chosen) return json(nullptr);
  return json(text_of(*chosen));
}

}  // namespace

result<json> select_audio_files(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_files(audio_filter());
  if (!chosen) return json::array();
  json out = json::array();
  for (auto& text : texts_of(*chosen)) out.push_back(std::move(text));
  return out;
}

result<json> select_audio_entries(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_files(audio_filter());
  if (!chosen) return json::array();
  std::vector<local_audio_entry> entries;
  for (const auto& text : texts_of(*chosen)) {
    auto meta = fs::stat_path(text);
    if (!meta.ok()) return std::move(meta).take_error();  // one unreadable choice fails them all
    entries.push_back(build_audio_entry(text, *meta));
  }
  return to_json(entries);
}

result<json> select_audio_directory_entries(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_folder();
  if (!chosen) return json(nullptr);
  std::string directory = text_of(*chosen);
  auto entries = scan_audio_entries(directory);
  if (!entries.ok()) return std::move(entries).take_error();
  return audio_directory_scan_json(directory, *entries);
}

result<json> select_lyric_file(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_file(lyric_filter());
  if (!chosen) return json(nullptr);
  return json(text_of(*chosen));
}

result<json> select_directory(shell::file_dialogs& dialogs) { return one_folder(dialogs); }

result<json> select_import_workspace(shell::file_dialogs& dialogs) { return one_folder(dialogs); }

}  // namespace orvale::commands
