/*
 * Copies argument bytes unchanged and needs no output mode switch on POSIX.
 */
#include <unistd.h>

#include "invoke_console.hpp"

namespace orvale::invoke {

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

void binary_standard_output() {}

// _exit leaves stdio buffers unflushed, so callers must flush first.
void end_process(int status) { ::_exit(status); }

}  // namespace orvale::invoke
