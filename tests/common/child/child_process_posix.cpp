#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "child_process.h"

namespace zol::test {

ChildProcess::ChildProcess(const std::string& mode, const std::vector<std::string>& args) {
  const ChildBody body = FindChildMode(mode);
  if (body == nullptr) throw std::runtime_error("no child mode " + mode);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  // _exit keeps the child from running the parent's exit handlers or flushing its copied stdio
  // buffers a second time.
  if (pid == 0) ::_exit(body(args));
  id_ = pid;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : id_(std::exchange(other.id_, -1)), waited_(other.waited_), exitCode_(other.exitCode_) {}

ChildProcess::~ChildProcess() {
  if (id_ < 0 || waited_) return;
  Kill();
  Wait();
}

void ChildProcess::Kill() noexcept {
  if (id_ >= 0 && !waited_) ::kill(static_cast<pid_t>(id_), SIGKILL);
}

int ChildProcess::Wait() noexcept {
  if (id_ < 0 || waited_) return exitCode_;
  int status = 0;
  if (::waitpid(static_cast<pid_t>(id_), &status, 0) == static_cast<pid_t>(id_) &&
      WIFEXITED(status))
    exitCode_ = WEXITSTATUS(status);
  waited_ = true;
  return exitCode_;
}

}  // namespace zol::test
