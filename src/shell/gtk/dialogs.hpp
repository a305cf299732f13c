// Native file dialogs. Each request comes from a worker, which waits; the dialog is shown on the
// main loop without a parent window and answered through its "response" signal (never a nested
// run), so several can be open at once and the windows stay usable.
#pragma once

#include "shell/services.hpp"

namespace orvale::shell::gtk {

class native_dialogs final : public file_dialogs {
 public:
  std::optional<std::filesystem::path> pick_file(const std::optional<file_filter>& filter) override;
  std::optional<std::vector<std::filesystem::path>> pick_files(const std::optional<file_filter>& filter) override;
  std::optional<std::filesystem::path> pick_folder() override;
  std::optional<std::filesystem::path> save_file(const std::string& suggested_name) override;
};

}  // namespace orvale::shell::gtk
