// Process entry: hands the command line to the start routine.
#include <string>
#include <vector>

#include "lib.hpp"

int main(int argc, char** argv) { orvale::run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)); }
