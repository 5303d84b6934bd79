// windows.h before shellapi.h, which needs its declarations.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console.h"
#include "platform/win32_text.h"

namespace zoltool {
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // The mode must be set before the first output, or earlier line ends would be translated.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // The fallback arguments are in the process's narrow code page, not necessarily UTF-8.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(zol::platform::Utf8FromWide(wide[i]));
  // The array and its strings are one block, freed once after the last conversion.
  LocalFree(wide);
  return arguments;
}

}  // namespace zoltool
