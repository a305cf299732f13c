/*
 * Turns what the user picks in a native dialog into the JSON text a command answers with. Control
 * runs the same way throughout: open the dialog through the passed service, answer null or [] at
 * once when it gives no value, else convert the chosen paths to page text and build the reply from
 * that. Metadata look-ups and the folder scan take this text too, not the native path. Nothing is
 * kept between calls.
 */
#include "commands/pickers.hpp"

#include <string>
#include <vector>

#include "commands/audio_scan.hpp"
#include "commands/media_types.hpp"
#include "core/fs_walk.hpp"
#include "core/json_bytes.hpp"
#include "core/paths.hpp"

namespace orvale::commands {

namespace {

payload reply(std::string text) { return payload{std::move(text), std::nullopt}; }
payload null_reply() { return reply("null"); }
payload empty_list_reply() { return reply("[]"); }

shell::file_filter audio_filter() { return {"Audio", {audio_extensions.begin(), audio_extensions.end()}}; }
shell::file_filter lyric_filter() { return {"Lyric", {lyric_extensions.begin(), lyric_extensions.end()}}; }

// From here on a chosen path is its page text: what the page gets is what the command reads.
std::string text_of(const std::filesystem::path& chosen) { return paths::text_of(chosen); }

std::vector<std::string> texts_of(const std::vector<std::filesystem::path>& chosen) {
  std::vector<std::string> out;
  out.reserve(chosen.size());
  for (const auto& p : chosen) out.push_back(text_of(p));
  return out;
}

result<payload> one_folder(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_folder();
  if (!chosen) return null_reply();
  return reply(json::quote(text_of(*chosen)));
}

}  // namespace

result<payload> select_audio_files(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_files(audio_filter());
  if (!chosen) return empty_list_reply();
  std::string out = "[";
  for (const auto& text : texts_of(*chosen)) {
    // The opening bracket makes the length 1, so the first path gets no comma and each later one
    // does: a and b give ["a","b"].
    if (out.size() > 1) out += ',';
    json::append_string(out, text);
  }
  out += ']';
  return reply(std::move(out));
}

result<payload> select_audio_entries(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_files(audio_filter());
  if (!chosen) return empty_list_reply();
  // Collected in full before any JSON is written: a failure at the third file drops the two
  // entries already built, and no partial list is sent.
  std::vector<local_audio_entry> entries;
  for (const auto& text : texts_of(*chosen)) {
    auto meta = fs::stat_path(text);
    if (!meta.ok()) return std::move(meta).take_error();  // one unreadable choice fails them all
    entries.push_back(build_audio_entry(text, *meta));
  }
  std::string out;
  append_json(out, entries);
  return reply(std::move(out));
}

result<payload> select_audio_directory_entries(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_folder();
  if (!chosen) return null_reply();
  std::string directory = text_of(*chosen);
  auto entries = scan_audio_entries(directory);
  // A failed scan stays an error, so null can only mean that no folder was chosen.
  if (!entries.ok()) return std::move(entries).take_error();
  return reply(audio_directory_scan_text(directory, *entries));
}

result<payload> select_lyric_file(shell::file_dialogs& dialogs) {
  auto chosen = dialogs.pick_file(lyric_filter());
  if (!chosen) return null_reply();
  // The file is not opened or checked here, so an unreadable choice still gives its path.
  return reply(json::quote(text_of(*chosen)));
}

result<payload> select_directory(shell::file_dialogs& dialogs) { return one_folder(dialogs); }

result<payload> select_import_workspace(shell::file_dialogs& dialogs) { return one_folder(dialogs); }

}  // namespace orvale::commands
