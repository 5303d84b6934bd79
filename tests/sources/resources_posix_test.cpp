// Copies of resources that a killed process left behind: the next copy removes them.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch.h"
#include "sources/icon_data.h"
#include "sources/paths.h"
#include "sources/resource_extract.h"

namespace PlgCfg {
namespace {

namespace fs = std::filesystem;
using zol::test::FixtureDir;
using zol::test::Scratch;

// Each of a few processes copies a resource out and is killed holding it, as a `show` of a store
// type with a large icon may be: each copy stays only until the next one is made, so five kills
// leave one copy, and the next icon read leaves none.
TEST(KilledExtraction, CopiesLeftByKilledProcessesAreRemovedByTheNextCopy) {
  Scratch scratch;
  fs::create_directories(scratch.root() / "bin");
  fs::copy_file(FixtureDir() / "fixture64.dll", scratch.root() / "bin" / "icons.dll");
  const StringBase module = FromNativePath((scratch.root() / "bin" / "icons.dll").string());
  for (int kill = 0; kill < 5; ++kill) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ExtractedFile copy =
          ExtractResourceToTempFile(scratch.env(), module, 301, StringBase(u"icofile"));
      if (copy.empty()) ::_exit(1);
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy failed";
    EXPECT_EQ(scratch.TempFiles().size(), 1u) << "after kill " << kill;
  }

  std::vector<uint8_t> bytes;
  const StringBase reference = StringBase(u"\"") + module + StringBase(u"\" icofile 301");
  ASSERT_TRUE(LoadIconData(scratch.env(), reference, StringBase(), StringBase(u"CSV"), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            zol::test::ReadFile(FixtureDir() / "tiny.ico"));
  EXPECT_TRUE(scratch.TempFiles().empty());
}

}  // namespace
}  // namespace PlgCfg
