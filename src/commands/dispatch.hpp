// The page's command dispatcher: the program's own commands by name.
#pragma once

#include <string_view>

#include "core/payload.hpp"
#include "shell/reply.hpp"
#include "shell/services.hpp"

namespace orvale {

// Routes one page request by name. Returns false when the name is not one of ours (the shell then
// answers "Command {name} not found"); otherwise `answer` is answered exactly once, on a worker
// for asynchronous commands. Runs on the main loop.
bool dispatch_command(const shell::services& services, std::string_view name, payload args, shell::reply answer);

}  // namespace orvale
