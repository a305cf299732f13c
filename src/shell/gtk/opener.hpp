// Opens a path with the desktop's default handler through GIO (never a command line).
#pragma once

#include "shell/services.hpp"

namespace orvale::shell::gtk {

class desktop_opener final : public opener {
 public:
  result<void> open(const std::filesystem::path& target) override;
};

}  // namespace orvale::shell::gtk
