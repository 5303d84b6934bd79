// Child processes for tests that need more than one process (writers that race or are killed):
// a child runs one of the test program's child modes. On Linux the child is a fork of the test;
// on Windows it is the test program started again with CreateProcessW, told its mode on the
// command line, which child_main.cpp (the program's main) reads before any test runs.
#pragma once

#include <string>
#include <vector>

namespace zol::test {

// What a child runs: its arguments in, its exit code out.
using ChildBody = int (*)(const std::vector<std::string>& args);

// Registers `body` under `mode` (use ZOL_CHILD_MODE); answers true.
bool RegisterChildMode(const char* mode, ChildBody body);

// Defines and registers a child mode: ZOL_CHILD_MODE(Writer) { ... return 0; } with `args` in
// scope.
#define ZOL_CHILD_MODE(mode)                                     \
  int ZolChildMode##mode(const std::vector<std::string>& args);  \
  [[maybe_unused]] const bool zolChildMode##mode =               \
      ::zol::test::RegisterChildMode(#mode, ZolChildMode##mode); \
  int ZolChildMode##mode(const std::vector<std::string>& args)

// Runs the child mode the command line names, if it names one: answers true and its exit code.
bool RunChildModeOfCommandLine(int argc, char** argv, int& exitCode);

// A running child: killed and waited for at the latest when this object goes away.
class ChildProcess {
 public:
  // Starts mode `mode` with `args`; throws std::runtime_error when no child can be started.
  ChildProcess(const std::string& mode, const std::vector<std::string>& args);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  // Ends the child at once, wherever it is (SIGKILL, TerminateProcess).
  void Kill() noexcept;
  // Waits for the child to end: its exit code, or -1 when it was killed or did not exit.
  int Wait() noexcept;

 private:
  long long id_ = -1;  // the process id (Linux) or process handle (Windows)
  bool waited_ = false;
  int exitCode_ = -1;
};

// The body registered under `mode`, or null.
ChildBody FindChildMode(const std::string& mode);

}  // namespace zol::test
