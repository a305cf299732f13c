// File dialogs answered from a script instead of a person: a JSON array with one answer per
// dialog, in the order the dialogs are asked, each {"paths": [...]} or {"cancel": true}. Once the
// script is used up every further dialog is cancelled. Used by orvale-invoke and by the client
// under automation.
#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "shell/services.hpp"

namespace orvale::shell {

class scripted_dialogs final : public file_dialogs {
 public:
  // One scripted answer: nullopt is a cancelled dialog.
  using answer = std::optional<std::vector<std::filesystem::path>>;

  scripted_dialogs() = default;  // no script: every dialog is cancelled
  explicit scripted_dialogs(std::vector<answer> script);

  // Reads a script file; an unreadable or malformed file is an error.
  static result<std::vector<answer>> load(const std::filesystem::path& file);
  // Parses script text.
  static result<std::vector<answer>> parse(const std::string& text);

  std::optional<std::filesystem::path> pick_file(const std::optional<file_filter>& filter) override;
  std::optional<std::vector<std::filesystem::path>> pick_files(const std::optional<file_filter>& filter) override;
  std::optional<std::filesystem::path> pick_folder() override;
  std::optional<std::filesystem::path> save_file(const std::string& suggested_name) override;

 private:
  answer next();
  std::optional<std::filesystem::path> next_single();

  std::mutex mutex_;
  std::deque<answer> script_;
};

}  // namespace orvale::shell
