// The zolini command-line tool where only POSIX can say something: file names that are bytes,
// and an address-space limit.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ini_test_util.h"

namespace {

using zol::test::ReadBytes;
using zol::test::WriteBytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct Outcome {
  int exit = -1;  // -1 when the tool did not exit (a signal ended it)
  std::string out;
  std::string err;
};

// Runs zolini with `args`; with `addressSpace` set, under that limit of its address space.
Outcome Zolini(const std::vector<std::string>& args, rlim_t addressSpace = 0) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (addressSpace != 0) {
      const struct rlimit limit { addressSpace, addressSpace };
      const struct rlimit noCore { 0, 0 };
      if (::setrlimit(RLIMIT_AS, &limit) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0)
        ::_exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(ZOLINI_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ZOLINI_PATH, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome o;
  for (auto [fd, text] : {std::pair{out[0], &o.out}, std::pair{err[0], &o.err}}) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
      text->append(buffer, static_cast<size_t>(n));
    ::close(fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// File names are bytes: one that is not UTF-8 is a file like any other. Texts must be UTF-8.
TEST(Zolini, FileNameNeedNotBeUtf8) {
  zol::test::IniScratchFolder folder;
  const std::string f = folder.File("caf\xE9-\xFF.ini");
  EXPECT_EQ(Zolini({"set", f, "s", "k", "v"}).exit, 0);
  Outcome got = Zolini({"get", f, "s", "k"});
  EXPECT_EQ(got.exit, 0) << got.err;
  EXPECT_EQ(got.out, "v\n");
  EXPECT_EQ(Zolini({"sections", f}).out, "s\n");
  EXPECT_EQ(Zolini({"has-section", "--exact", f, "s"}).exit, 0);
  EXPECT_EQ(ReadBytes(f), "[s]\r\nk=v\r\n");
  Outcome badKey = Zolini({"set", f, "s", "\xE9", "v"});
  EXPECT_EQ(badKey.exit, 2);
  EXPECT_NE(badKey.err.find("not valid UTF-8"), std::string::npos) << badKey.err;
}

// A file too large for the engine is refused by its size before anything is allocated for it; a
// file the memory limit cannot hold ends the tool with a message instead of a crash. Both files
// are sparse and cost no disk.
TEST(Zolini, LargeFilesAndShortMemoryFailWithAMessage) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
  zol::test::IniScratchFolder folder;
  const std::string huge = folder.File("huge.ini");
  const std::string big = folder.File("big.ini");
  WriteBytes(huge, "[s]\nk=1\n");
  WriteBytes(big, "[s]\nk=1\n");
  ASSERT_EQ(::truncate(huge.c_str(), off_t{5} << 30), 0);
  ASSERT_EQ(::truncate(big.c_str(), off_t{3} << 30), 0);
  constexpr rlim_t kLimit = rlim_t{1} << 30;
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"get", huge, "s", "k"}, "too large"},
      {{"set", huge, "s", "k", "2"}, "too large"},
      {{"get", big, "s", "k"}, "not enough memory"},
      {{"set", big, "s", "k", "2"}, "not enough memory"},
  };
  for (const Case& c : cases) {
    Outcome o = Zolini(c.args, kLimit);
    EXPECT_EQ(o.exit, 2) << c.args[0] << " " << c.args[1] << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  EXPECT_EQ(std::filesystem::file_size(huge), uintmax_t{5} << 30);
  EXPECT_EQ(std::filesystem::file_size(big), uintmax_t{3} << 30);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"big.ini", "huge.ini"}));
}

}  // namespace
