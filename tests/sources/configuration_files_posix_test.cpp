// The store-types file created by several processes at once, each a fork of the test with the
// test's own environment (POSIX only: the child shares the fixture's state through the fork).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "configuration_files_fixture.h"

namespace sources_test {
namespace {

// Processes that list at the same moment all find the fresh store-types file complete: it is
// created in one step, never written in place while another process may read it, and a second
// creator does not replace the first one's file. (A process may still list IndexService in the
// moment before its creator has post-processed the file.)
TEST_F(ConfigurationFilesTest, ProcessesCreatingTheFileAtOnceAllSeeItWhole) {
  WriteOmbra();
  constexpr int kRounds = 20;
  constexpr int kProcesses = 6;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(Path("types.ini"));
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        PlgCfg::iSourceManager* manager = Manager();
        SetHostVersion("2", "0", "0");
        const Names seen = Narrow(manager->GetStoreTypeNames());
        const bool whole =
            seen == Names{"CSV", "Easy"} || seen == Names{"CSV", "IndexService", "Easy"};
        _exit(whole ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    EXPECT_EQ(ReadFile("types.ini"),
              *mkpe::Utf8ToUtf16LeText("[CSV]\ntype=CSV\nPlugIn=zlpCsv.dll\n"
                                       "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\n"))
        << "round " << round;
  }
}

}  // namespace
}  // namespace sources_test
