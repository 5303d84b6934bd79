/*
 * Checks path lookups that depend on their surroundings: current directory, program location,
 * registry text and module files. The tests set these through a TestEnv, either standalone or held
 * by a Scratch folder, and change them between calls to show that each answer follows the present
 * state. A folder or version that cannot be determined comes back as empty text.
 */
#include <gtest/gtest.h>

#include "scratch.h"
#include "sources/environment.h"
#include "sources/paths.h"

namespace PlgCfg {
namespace {

namespace fs = std::filesystem;
using zol::test::Scratch;

StringBase S(std::u16string_view text) { return StringBase(text); }

// A root folder, an absolute file name and the file name of this test's program on this system.
#ifdef _WIN32
constexpr std::u16string_view kRoot = u"C:\\";
constexpr std::u16string_view kAbsoluteName = u"C:\\abs\\x.dll";
constexpr const char* kThisProgram = "sources_test.exe";
#else
constexpr std::u16string_view kRoot = u"/";
constexpr std::u16string_view kAbsoluteName = u"/abs/x.dll";
constexpr const char* kThisProgram = "sources_test";
#endif

TEST(PathRules, MakeAbsoluteUsesTheCurrentDirectoryOfTheMoment) {
  Scratch scratch;
  zol::test::TestEnv& env = scratch.env();
  env.SetCurrentDirectory(scratch.root().string());
  StringBase root = FromNativePath(scratch.root().string());
  // "." yields the directory itself, with no separator added at its end.
  EXPECT_EQ(MakeAbsolutePath(env, S(u".")).view(), root.view());
  // The test never creates this folder; the environment only has to report it as current.
  const StringBase sub = JoinPath(root, S(u"sub"));
  EXPECT_EQ(MakeAbsolutePath(env, S(u"x.dll")).view(), JoinPath(root, S(u"x.dll")).view());
  EXPECT_EQ(MakeAbsolutePath(env, S(kAbsoluteName)).view(), kAbsoluteName);
  env.SetCurrentDirectory(NativePath(sub));
  EXPECT_EQ(MakeAbsolutePath(env, S(u"x.dll")).view(), JoinPath(sub, S(u"x.dll")).view());
  // GetCurrentFolder ends in a separator, which joining an empty name supplies. The root below
  // already ends in one and must not get a second.
  EXPECT_EQ(GetCurrentFolder(env).view(), JoinPath(sub, S(u"")).view());
  env.SetCurrentDirectory(NativePath(S(kRoot)));
  EXPECT_EQ(GetCurrentFolder(env).view(), kRoot);
  // A current directory that cannot be read (removed, say) counts as empty.
  env.SetCurrentDirectory("");
  // With no directory to build on, "." becomes empty while a plain name stays relative.
  EXPECT_EQ(MakeAbsolutePath(env, S(u".")).view(), u"");
  EXPECT_EQ(MakeAbsolutePath(env, S(u"x.dll")).view(), u"x.dll");
  EXPECT_EQ(GetCurrentFolder(env).view(), u"");
}

TEST(PathRules, ExecutableFolderHoldsThisTest) {
  zol::test::TestEnv env;
  StringBase folder = GetExeFolder(env);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.view().back(), kPathSeparator);
  // The folder already ends in a separator, so the program name can be appended directly.
  EXPECT_TRUE(fs::exists(NativePath(folder) + kThisProgram));
  // A program directly below the root leaves just the root, its separator kept: on POSIX "/zol"
  // gives "/".
  env.SetExecutablePath(NativePath(JoinPath(S(kRoot), S(u"zol"))));
  EXPECT_EQ(GetExeFolder(env).view(), kRoot);
  env.SetExecutablePath("");
  EXPECT_EQ(GetExeFolder(env).view(), u"");
}

constexpr std::u16string_view kZolKey = u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvelle\\Common\\ZOL]\r\n";

TEST(ZolDir, PlugInFolderValue) {
  struct Case {
    const char* what;
    std::u16string_view value;  // the value line, empty for none
    std::u16string_view expected;
  };
  // Only string types count, and a nonempty result ends in one slash. The hex forms hold UTF-16
  // with the low byte first: 2f,00,70,00 is "/p", which becomes "/p/" even without a terminating
  // zero.
  const Case cases[] = {
      {"slash added", u"\"pluginDirEx\"=\"/opt/zol/plugins\"", u"/opt/zol/plugins/"},
      {"slash kept", u"\"pluginDirEx\"=\"/opt/zol/plugins/\"", u"/opt/zol/plugins/"},
      {"expandable, kept unexpanded",
       u"\"pluginDirEx\"=hex(2):24,00,7b,00,5a,00,7d,00,2f,00,70,00,00,00", u"${Z}/p/"},
      {"without terminating zero", u"\"pluginDirEx\"=hex(1):2f,00,70,00", u"/p/"},
      {"dword", u"\"pluginDirEx\"=dword:00000001", u""},
      {"binary", u"\"pluginDirEx\"=hex:2f,00", u""},
      {"empty string", u"\"pluginDirEx\"=\"\"", u""},
      {"no value", u"\"other\"=\"/x\"", u""},
  };
  for (const Case& c : cases) {
    // A new scratch for each case keeps one case's registry text out of the next.
    Scratch scratch;
    scratch.UseRegistry(std::u16string(kZolKey) + std::u16string(c.value) + u"\r\n");
    EXPECT_EQ(GetZolDir(scratch.env(), S(u"pluginDirEx")).view(), c.expected) << c.what;
  }
  Scratch scratch;  // no registry file at all
  EXPECT_EQ(GetZolDir(scratch.env(), S(u"pluginDirEx")).view(), u"");
}

// Unlike GetZolDir, this returns the stored text with no slash added. A missing key or a dword
// value gives empty text.
TEST(SeekwellBinDir, ReadAsStoredOrEmpty) {
  Scratch scratch;
  EXPECT_EQ(GetSeekwellBinDir(scratch.env()).view(), u"");
  scratch.UseRegistry(
      u"[HKLM\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"/opt/seekwell/bin\"\r\n");
  EXPECT_EQ(GetSeekwellBinDir(scratch.env()).view(), u"/opt/seekwell/bin");
  scratch.UseRegistry(
      u"[HKLM\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=dword:00000001\r\n");
  EXPECT_EQ(GetSeekwellBinDir(scratch.env()).view(), u"");
}

TEST(ProductVersion, OfModuleFiles) {
  Scratch scratch;
  auto version = [&](const fs::path& module) {
    return GetProductVersion(scratch.env(), FromNativePath(module.string()));
  };
  EXPECT_EQ(version(zol::test::FixtureDir() / "fixture64.dll").view(), u"10.5.0");
  // A file that is no module, a missing file and an empty name are all answered alike, with empty
  // text.
  EXPECT_EQ(version(zol::test::FixtureDir() / "default.stp").view(), u"");
  EXPECT_EQ(version(scratch.root() / "missing.dll").view(), u"");
  EXPECT_EQ(GetProductVersion(scratch.env(), StringBase()).view(), u"");
}

}  // namespace
}  // namespace PlgCfg
