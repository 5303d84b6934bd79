// The command line and the standard streams of a command-line tool, the same on every system:
// arguments as UTF-8, and output written byte for byte (no line ends translated on Windows).
#pragma once

#include <string>
#include <vector>

namespace zoltool {

// The program's arguments, argv[0] first, as UTF-8 (on Linux the bytes as given; on Windows the
// wide command line converted); sets standard output and error to binary mode where the system
// has text modes. Call first in main.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The line a tool answers --version with: "PROGRAM (PROJECT) VERSION", the project's name and
// version as the build gives them.
inline std::string VersionLine(const std::string& program) {
  return program + " (" ZOL_TOOLS_PROJECT ") " ZOL_TOOLS_VERSION;
}

}  // namespace zoltool
