// Runs another program the way a shell does, for the tests of the command-line tools: arguments,
// changes to the environment, standard output and error into files, and its exit code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zol::test {

// Runs argv[0] (found on the PATH when it names no folder) with argv[1...], its standard output
// written to `out` and its standard error to `err`. `environment` entries NAME=VALUE are added to
// (or, for NAME=, removed from) this process's environment for the program alone. Answers its exit
// code; 128 + the signal's number when a signal ended it; 127 when it could not be started.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::filesystem::path& out, const std::filesystem::path& err);

}  // namespace zol::test
