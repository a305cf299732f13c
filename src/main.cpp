// Process entry: keeps the command line for the start routine and starts the client.
#include "core/shell_options.hpp"
#include "lib.hpp"

int main(int argc, char** argv) {
  orvale::shell::keep_command_line(argc, argv);
  orvale::run();
}
