// The arguments come from the wide command line (the narrow ones are in the ANSI code page and
// would lose what it cannot write, such as Chinese names); the standard output is put in binary
// mode, since the C runtime writes "\r\n" for "\n" in text mode.
#include <windows.h>
// After windows.h, which it builds on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "core/windows/wide.hpp"
#include "invoke_console.hpp"

namespace orvale::invoke {

std::vector<std::string> arguments(int, char**) {
  std::vector<std::string> out;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return out;
  for (int i = 1; i < count; ++i) out.push_back(windows::narrow_lossy(wide[i]));
  ::LocalFree(wide);
  return out;
}

void binary_standard_output() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void end_process(int status) { std::_Exit(status); }

}  // namespace orvale::invoke
