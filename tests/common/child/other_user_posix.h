// Acting as a second user in a child process (POSIX only), for what another user can do to the
// library's files: only root can become another user, so a test that needs one skips otherwise.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zol::test {

// The second user and group ("nobody"), and whether this process can act as them.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;
inline bool CanActAsOtherUser() { return ::geteuid() == 0; }
#define ZOL_SKIP_UNLESS_ROOT() \
  if (!::zol::test::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as another user"

// Makes the calling process kOtherUser, in kOtherGroup and no other group; false when it cannot.
inline bool BecomeOtherUser() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherGroup) == 0 && ::setuid(kOtherUser) == 0;
}

// Runs `body` (answering an exit code) in a child process, as kOtherUser when `asOtherUser`;
// answers its exit code, 100 when it could not become that user, -1 when it did not exit.
template <class Body>
int RunInChild(bool asOtherUser, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(asOtherUser && !BecomeOtherUser() ? 100 : body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A child process that runs `setup` (answering an exit code; as kOtherUser when `asOtherUser`),
// tells its answer and then keeps whatever it opened and locked until this object goes away,
// which kills it.
class HoldingChild {
 public:
  template <class Setup>
  HoldingChild(bool asOtherUser, Setup setup) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const char answer = static_cast<char>(asOtherUser && !BecomeOtherUser() ? 100 : setup());
      [[maybe_unused]] auto n = ::write(ready[1], &answer, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    if (pid_ > 0 && ::read(ready[0], &answer, 1) == 1) answer_ = answer;
    ::close(ready[0]);
  }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;
  ~HoldingChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // What `setup` answered; 100 when the child could not become the other user, -1 when it told
  // nothing.
  int answer() const { return answer_; }

 private:
  pid_t pid_ = -1;
  int answer_ = -1;
};

}  // namespace zol::test
