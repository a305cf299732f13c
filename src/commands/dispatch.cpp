// The page's command dispatcher: matches a request's name exactly (bytes, no folding), answers
// `ping` and `quit_app` on the calling thread and runs every other command as a task.
#include <string>
#include <string_view>

#include "lib.hpp"

namespace orvale {

bool dispatch_command(const shell::services& services, std::string_view name, payload args,
                      shell::reply answer) {
  (void)args;
  if (name == "ping") {
    answer.answer(payload{"\"pong\"", std::nullopt});
    return true;
  }
  if (name == "quit_app") {
    // The answer goes out first: exit does not come back.
    answer.answer(payload{"null", std::nullopt});
    services.app.exit(0);
  }
  // Not ours: give the request back unanswered; the caller refuses it by name.
  answer.release();
  return false;
}

}  // namespace orvale
