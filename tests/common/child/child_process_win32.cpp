/*
 * Starts this same program again in a child mode and owns the resulting process handle, which id_
 * holds as an integer with -1 for none. The constructor checks the mode before it launches
 * anything. Wait collects the exit code once and caches it in exitCode_, and the destructor kills
 * and reaps a child that nobody waited for before it closes the handle.
 */
#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "child_process.h"
#include "command_line_win32.h"

namespace zol::test {
namespace {

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("cannot find this program's path");
    // A result equal to the buffer size means the path was cut off, so only a smaller length is
    // accepted; otherwise the buffer doubles, 260 to 520 and so on.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& mode, const std::vector<std::string>& args) {
  if (FindChildMode(mode) == nullptr) throw std::runtime_error("no child mode " + mode);
  const std::wstring program = ThisProgram();
  std::wstring commandLine = Quoted(program) + L" " + Quoted(Wide("--zol-child-mode=" + mode));
  for (const std::string& argument : args) commandLine += L" " + Quoted(Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    throw std::runtime_error("cannot start a child process: error " +
                             std::to_string(GetLastError()));
  CloseHandle(process.hThread);
  id_ = reinterpret_cast<long long>(process.hProcess);
}

// The source is left with -1, so its destructor returns early and the handle is closed once.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : id_(std::exchange(other.id_, -1)), waited_(other.waited_), exitCode_(other.exitCode_) {}

ChildProcess::~ChildProcess() {
  if (id_ < 0) return;
  if (!waited_) {
    Kill();
    Wait();
  }
  CloseHandle(reinterpret_cast<HANDLE>(id_));
}

void ChildProcess::Kill() noexcept {
  // The exit code of a killed child: no mode answers it.
  if (id_ >= 0 && !waited_) TerminateProcess(reinterpret_cast<HANDLE>(id_), 0xDEAD);
}

int ChildProcess::Wait() noexcept {
  if (id_ < 0 || waited_) return exitCode_;
  const HANDLE process = reinterpret_cast<HANDLE>(id_);
  DWORD code = 0;
  // A killed child leaves exitCode_ at its earlier value.
  if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(process, &code) && code != 0xDEAD)
    exitCode_ = static_cast<int>(code);
  waited_ = true;
  return exitCode_;
}

}  // namespace zol::test
