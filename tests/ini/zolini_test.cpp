// The zolini command-line tool: commands, output and exit codes. What only POSIX has (file names
// that are bytes, address-space limits) is tested in zolini_posix_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ini_test_util.h"
#include "program_run.h"

namespace {

using zol::test::ReadBytes;
using zol::test::WriteBytes;

// Runs the built tool as a child process and compares its exit code, output and error text with
// what each command has to answer. Zolini() puts the program path before the arguments, has both
// streams captured in files of a scratch folder and reads them back into one Outcome. The tests
// send a table of commands at a file that must stay unchanged, edit another file step by step and
// compare its final bytes, and check the help and version texts.
struct Outcome {
  int exit = -1;
  std::string out;
  std::string err;
};

// Runs zolini with `args`.
Outcome Zolini(const std::vector<std::string>& args) {
  zol::test::IniScratchFolder outputs;
  std::vector<std::string> argv{ZOLINI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  Outcome o;
  o.exit = zol::test::RunProgram(argv, {}, outputs.File("out"), outputs.File("err"));
  o.out = ReadBytes(outputs.File("out"));
  o.err = ReadBytes(outputs.File("err"));
  return o;
}

TEST(Zolini, CommandsAnswerWithOutputAndExitCode) {
  zol::test::IniScratchFolder folder;
  const std::string f = folder.File("t.ini");
  // The lines differ in how they are answered: "get" gives the value of k without its quotes,
  // "lines" keeps the quotes but drops the blanks around the equals sign, the comment is not
  // listed, and the section with the empty name is missing from "sections".
  WriteBytes(f,
             "[Gr\xC3\xBC\xC3\x9F]\r\nk = \"v\xE2\x82\xAC\" \r\nplain\r\n; c\r\n[Abc]\r\n[]\r\n");
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string out;
  };
  // Exit code 1 means that a lookup found nothing, 2 that the command failed. The same absent
  // section "none" therefore gives 1 for "lines" but 2 for "rename-section".
  const Case cases[] = {
      {{"get", f, "gr\xC3\x9C\xC3\x9F", "K"}, 0, "v\xE2\x82\xAC\n"},
      {{"get", f, "Abc", "k"}, 1, ""},
      {{"get", folder.File("missing.ini"), "a", "b"}, 1, ""},
      {{"sections", f}, 0, "Gr\xC3\xBC\xC3\x9F\nAbc\n"},
      {{"lines", f, "Gr\xC3\xBC\xC3\x9F"}, 0, "k=\"v\xE2\x82\xAC\"\nplain\n"},
      {{"lines", f, "none"}, 1, ""},
      {{"has-section", f, "ABC"}, 0, ""},
      {{"has-section", "--exact", f, "ABC"}, 1, ""},
      {{"has-section", "--exact", f, "Abc"}, 0, ""},
      {{"has-section", f, "none"}, 1, ""},
      {{"set", f, "a]", "k", "v"}, 2, ""},
      {{"set", f, "a", ";k", "v"}, 2, ""},
      {{"set", f, "a\t", "k", "v"}, 2, ""},
      {{"set", f, "a", "\tk", "v"}, 2, ""},
      {{"rename-section", f, "Abc", "x\t"}, 2, ""},
      {{"rename-section", f, "none", "x"}, 2, ""},
      {{"rename-section", f, "Abc", "gr\xC3\xBC\xC3\x9F"}, 2, ""},
      {{"get", f}, 2, ""},
      {{"frobnicate", f}, 2, ""},
      {{"get"}, 2, ""},
#ifndef _WIN32
      // A Windows command line is UTF-16 text: bytes that are not UTF-8 cannot be handed over.
      {{"set", f, "a", "k", "\xFF"}, 2, ""},
#endif
      {{"sections", folder.path().string()}, 2, ""},
      {{"set", folder.File("none/t.ini"), "a", "k", "v"}, 2, ""},
  };
  // Each "set" and "rename-section" in the table is expected to fail, so one comparison after the
  // loop covers them all.
  const std::string before = ReadBytes(f);
  for (const Case& c : cases) {
    Outcome o = Zolini(c.args);
    std::string shown = c.args[0] + " " + c.args.back();
    EXPECT_EQ(o.exit, c.exit) << shown;
    EXPECT_EQ(o.out, c.out) << shown;
    // Failures say why, on one line.
    if (c.exit == 2) {
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << shown << ": " << o.err;
    }
  }
  EXPECT_EQ(ReadBytes(f), before);
}

TEST(Zolini, EditsTheFile) {
  zol::test::IniScratchFolder folder;
  const std::string f = folder.File("t.ini");
  // The file does not exist yet: the first "set" creates it.
  EXPECT_EQ(Zolini({"set", f, "a", "k", "1 2"}).exit, 0);
  EXPECT_EQ(Zolini({"set", f, "b", "k", "2"}).exit, 0);
  EXPECT_EQ(Zolini({"rename-section", f, "a", "c"}).exit, 0);
  EXPECT_EQ(Zolini({"delete-section", f, "b"}).exit, 0);
  // Deleting a section that is already gone still succeeds.
  EXPECT_EQ(Zolini({"delete-section", f, "b"}).exit, 0);
  EXPECT_EQ(ReadBytes(f), "[c]\r\nk=1 2\r\n");
}

TEST(Zolini, AnswersHelpAndVersion) {
  for (const char* help : {"--help", "-h"}) {
    const Outcome o = Zolini({help});
    EXPECT_EQ(o.exit, 0) << help;
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(o.out.rfind("Usage: zolini COMMAND", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("\n  zolini rename-section FILE OLD NEW\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
  }
  const Outcome version = Zolini({"--version"});
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out, "zolini (zolConfiguration) " ZOLINI_PROJECT_VERSION "\n");
}

}  // namespace
