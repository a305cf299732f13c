/*
 * Turns script text into a queue of answers and hands them out from the front. The static load
 * reads a file and leaves the checking to parse, whose list a caller can pass to the constructor.
 * All four dialog calls draw on the same queue, so an answer goes to whichever call comes next,
 * whatever kind of dialog it asks for.
 */
#include "shell/scripted/scripted_dialogs.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/paths.hpp"

namespace orvale::shell {

scripted_dialogs::scripted_dialogs(std::vector<answer> script)
    : script_(std::make_move_iterator(script.begin()), std::make_move_iterator(script.end())) {}

result<std::vector<scripted_dialogs::answer>> scripted_dialogs::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return make_error("cannot read the dialog script " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = parse(text.str());
  if (!parsed) return make_error("dialog script " + file.string() + ": " + parsed.error_text());
  return parsed;
}

result<std::vector<scripted_dialogs::answer>> scripted_dialogs::parse(const std::string& text) {
  // With exceptions switched off, bad text comes back as a discarded value instead of a throw.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return make_error("not valid JSON");
  if (!doc.is_array()) return make_error("expected an array of answers");
  std::vector<answer> answers;
  for (const auto& item : doc) {
    if (!item.is_object()) return make_error("every answer must be an object");
    // Only a boolean true cancels, and it wins over any paths beside it; {"cancel": false,
    // "paths": ["/a"]} falls through and chooses /a.
    if (auto cancel = item.find("cancel"); cancel != item.end() && *cancel == true) {
      answers.emplace_back(std::nullopt);
      continue;
    }
    auto paths = item.find("paths");
    if (paths == item.end() || !paths->is_array())
      return make_error(R"(an answer is {"paths":[...]} or {"cancel":true})");
    std::vector<std::filesystem::path> chosen;
    for (const auto& p : *paths) {
      if (!p.is_string()) return make_error("paths must be texts");
      chosen.push_back(paths::native_path(p.get<std::string>()));
    }
    answers.emplace_back(std::move(chosen));
  }
  return answers;
}

scripted_dialogs::answer scripted_dialogs::next() {
  std::lock_guard lock(mutex_);
  if (script_.empty()) return std::nullopt;
  answer a;
  a.swap(script_.front());
  script_.pop_front();
  return a;
}

std::optional<std::filesystem::path> scripted_dialogs::next_single() {
  answer a = next();
  // The whole answer is already off the queue: ["/a", "/b"] gives /a and /b is lost, while an
  // empty list counts as cancelled.
  if (!a || a->empty()) return std::nullopt;
  return a->front();
}

std::optional<std::filesystem::path> scripted_dialogs::pick_file(const std::optional<file_filter>&) {
  return next_single();
}

std::optional<std::vector<std::filesystem::path>> scripted_dialogs::pick_files(const std::optional<file_filter>&) {
  // Passed on unchanged, so {"paths": []} is an empty selection here, not a cancelled dialog.
  return next();
}

std::optional<std::filesystem::path> scripted_dialogs::pick_folder() { return next_single(); }

std::optional<std::filesystem::path> scripted_dialogs::save_file(const std::string&) { return next_single(); }

}  // namespace orvale::shell
