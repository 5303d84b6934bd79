// The main of a test program with child modes: a child runs its mode and ends; otherwise the
// tests run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (zol::test::RunChildModeOfCommandLine(argc, argv, exitCode)) return exitCode;
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
