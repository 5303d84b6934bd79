/*
 * Keeps a table from mode names to functions, and runs the one named by the first command-line
 * argument.
 */
#include <cstring>
#include <map>
#include <string>

#include "child_process.h"

namespace zol::test {
namespace {

// The map is created on first use, because modes register from static initialisers in other source
// files, whose order is not fixed.
std::map<std::string, ChildBody>& Modes() {
  static std::map<std::string, ChildBody> modes;
  return modes;
}

constexpr const char* kModeOption = "--zol-child-mode=";

}  // namespace

bool RegisterChildMode(const char* mode, ChildBody body) {
  Modes()[mode] = body;
  return true;
}

ChildBody FindChildMode(const std::string& mode) {
  auto found = Modes().find(mode);
  return found == Modes().end() ? nullptr : found->second;
}

bool RunChildModeOfCommandLine(int argc, char** argv, int& exitCode) {
  if (argc < 2 || std::strncmp(argv[1], kModeOption, std::strlen(kModeOption)) != 0) return false;
  const ChildBody body = FindChildMode(argv[1] + std::strlen(kModeOption));
  // An unregistered mode answers 125; the body gets only the arguments after the option.
  exitCode = body == nullptr ? 125 : body(std::vector<std::string>(argv + 2, argv + argc));
  return true;
}

}  // namespace zol::test
