#include <unicode/coll.h>
#include <unicode/locid.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

#include "system.h"

namespace zolcfg::system {
namespace fs = std::filesystem;

const char* const kDriverFileName = "libzolConfiguration.so";
const char* const kTemporaryFolder = "$TMPDIR, else /tmp";
namespace {

// Why the variable names no folder: it is not set, or it is not an absolute path (a relative one
// would name another folder in every working folder, so it is passed over).
std::string Unusable(const char* name, const char* value) {
  if (value == nullptr || *value == '\0') return std::string(name) + " is not set";
  return std::string(name) + " is \"" + value + "\", not an absolute path";
}

}  // namespace

UserFolder UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return {fs::path(xdg) / "zol", {}};
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return {fs::path(home) / ".config" / "zol", {}};
  return {{}, Unusable("XDG_CONFIG_HOME", xdg) + ", " + Unusable("HOME", home)};
}

std::optional<fs::path> UserStateFolder() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
    return fs::path(xdg) / "zol";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
    return fs::path(home) / ".local" / "state" / "zol";
  return std::nullopt;
}

std::optional<std::string> FolderUnusable(const fs::path& folder) {
  // Reaching files inside a folder needs search permission (X_OK) besides reading and writing.
  if (access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return std::nullopt;
  return std::strerror(errno);
}

std::optional<std::string> FileUnreadable(const fs::path& file) {
  if (access(file.c_str(), R_OK) == 0) return std::nullopt;
  return std::strerror(errno);
}

fs::path ThisProgramFolder() {
  std::error_code error;
  // The error_code form turns a failed read of the link into an empty path instead of an
  // exception.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
}

namespace {

std::unique_ptr<icu::Collator> OpenCollator(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) throw std::runtime_error("no collation for comparing names");
  // Secondary strength ignores case but keeps accents: "ab" equals "AB", while "a" and "á" differ.
  collator->setStrength(icu::Collator::SECONDARY);
  return collator;
}

bool IgnoresCase(const icu::Collator& collator) {
  UErrorCode status = U_ZERO_ERROR;
  // A failed comparison answers false too, which leads to the root collation.
  return collator.compare(u"a", 1, u"A", 1, status) == UCOL_EQUAL && U_SUCCESS(status);
}

// The locale's collation; the root collation where the locale's own tells case apart, as the C and
// POSIX locales' en_US_POSIX does (known by name, so that its collation is not loaded to be
// dropped).
const icu::Collator& NameCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    const icu::Locale& locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getName(), "en_US_POSIX") == 0)
      return OpenCollator(icu::Locale::getRoot());
    std::unique_ptr<icu::Collator> opened = OpenCollator(locale);
    if (!IgnoresCase(*opened)) opened = OpenCollator(icu::Locale::getRoot());
    return opened;
  }();
  return *collator;
}

}  // namespace

int CompareNamesInUserLocale(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = NameCollator().compare(
      a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
  // If the collation fails, plain code unit order decides, and there letter case does count.
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  return result == UCOL_LESS ? -1 : result == UCOL_EQUAL ? 0 : 1;
}

void ShareOneMemoryPool() {
#ifdef M_ARENA_MAX
  // glibc otherwise gives each thread that allocates an arena of its own, up to eight per core.
  mallopt(M_ARENA_MAX, 1);
#endif
}

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("the system gives no random bytes: ") +
                               std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

FileStamp StampOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          static_cast<uint64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

void HoldStopRequests() {
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void WaitForStop() {
  const sigset_t signals = StopSignals();
  int taken = 0;
  while (sigwait(&signals, &taken) != 0) {
  }
}

// Every thread holds the stop signals back, so the process's own SIGTERM waits for sigwait.
void RequestStop() { kill(getpid(), SIGTERM); }

void PrepareListeningSocket(std::intptr_t socket) {
  // SO_REUSEADDR only: SO_REUSEPORT would let another socket bind the port beside this one.
  const int yes = 1;
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::optional<std::string> OpenInBrowser(const std::string& url) {
  // The browser starts as from a shell: no signal held back or ignored that this process holds
  // back (the stop signals) or ignores (SIGPIPE, which the server ignores).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = "xdg-open", argument = url;
  char* arguments[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return "cannot start xdg-open: " + std::string(std::strerror(error));
  // Reaped when it ends, which xdg-open does once it has handed the address on.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

}  // namespace zolcfg::system
