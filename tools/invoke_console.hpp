// What orvale-invoke needs of the platform's console program: its arguments as UTF-8 texts, a
// standard output that writes bytes as they are, and an immediate end.
#pragma once

#include <string>
#include <vector>

namespace orvale::invoke {

// The arguments after the program's name.
std::vector<std::string> arguments(int argc, char** argv);
// No translation of "\n" on the standard output.
void binary_standard_output();
// Ends the process now, with `status`, without running destructors or joining threads.
[[noreturn]] void end_process(int status);

}  // namespace orvale::invoke
