// Start routine of the client.
#pragma once

#include <string>
#include <vector>

namespace orvale {

// Builds the application from the compiled manifest and runs it; never returns. `arguments` are
// the command-line arguments after the program name.
[[noreturn]] void run(std::vector<std::string> arguments);

}  // namespace orvale
