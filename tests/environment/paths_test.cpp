#include <gtest/gtest.h>

#include "scratch.h"
#include "sources/environment.h"
#include "sources/paths.h"

namespace PlgCfg {
namespace {

namespace fs = std::filesystem;
using zol::test::Scratch;

StringBase S(std::u16string_view text) { return StringBase(text); }

TEST(PathRules, AbsoluteTestAndJoin) {
  EXPECT_TRUE(IsAbsolutePath(u"/x"));
  EXPECT_TRUE(IsAbsolutePath(u"//server/x"));
  for (std::u16string_view relative : {u"", u"x", u"./x", u"C:\\x", u"\\\\server\\x", u"~/x"}) {
    EXPECT_FALSE(IsAbsolutePath(relative)) << orv::plinth::StringBase(relative).toUtf8();
  }
  struct Case {
    std::u16string_view base, name, joined;
  };
  const Case cases[] = {
      {u"/a", u"b", u"/a/b"},       {u"/a/", u"b", u"/a/b"},    {u"/a", u"/b", u"/b"},
      {u"", u"b", u"b"},            {u"/a", u"", u"/a/"},       {u"a", u"b/c", u"a/b/c"},
      {u"/a//", u"b", u"/a//b"},    {u"/", u"b", u"/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(S(c.base), S(c.name)).view(), c.joined) << S(c.base).toUtf8() << " + " << S(c.name).toUtf8();
  }
}

TEST(PathRules, MakeAbsoluteUsesTheCurrentDirectoryOfTheMoment) {
  Scratch scratch;
  fs::create_directories(scratch.root() / "sub");
  fs::current_path(scratch.root());
  StringBase root = FromNativePath(scratch.root().string());
  EXPECT_EQ(MakeAbsolutePath(S(u".")).view(), root.view());
  EXPECT_EQ(MakeAbsolutePath(S(u"x.dll")).view(), (root + u"/x.dll").view());
  EXPECT_EQ(MakeAbsolutePath(S(u"/abs/x.dll")).view(), u"/abs/x.dll");
  fs::current_path(scratch.root() / "sub");
  EXPECT_EQ(MakeAbsolutePath(S(u"x.dll")).view(), (root + u"/sub/x.dll").view());
  EXPECT_EQ(GetCurrentFolder().view(), (root + u"/sub/").view());
  fs::current_path("/");
  EXPECT_EQ(GetCurrentFolder().view(), u"/");
}

TEST(PathRules, ExecutableFolderHoldsThisTest) {
  StringBase folder = GetExeFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.view().back(), u'/');
  EXPECT_TRUE(fs::exists(NativePath(folder) + "test_environment_sources"));
}

constexpr std::u16string_view kZolKey = u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvelle\\Common\\ZOL]\r\n";

TEST(ZolDir, PlugInFolderValue) {
  struct Case {
    const char* what;
    std::u16string_view value;  // the value line, empty for none
    std::u16string_view expected;
  };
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
    Scratch scratch;
    scratch.UseRegistry(std::u16string(kZolKey) + std::u16string(c.value) + u"\r\n");
    EXPECT_EQ(GetZolDir(S(u"pluginDirEx")).view(), c.expected) << c.what;
  }
  Scratch scratch;  // no registry file at all
  EXPECT_EQ(GetZolDir(S(u"pluginDirEx")).view(), u"");
}

TEST(SeekwellBinDir, ReadAsStoredOrEmpty) {
  Scratch scratch;
  EXPECT_EQ(GetSeekwellBinDir().view(), u"");
  scratch.UseRegistry(u"[HKLM\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"/opt/seekwell/bin\"\r\n");
  EXPECT_EQ(GetSeekwellBinDir().view(), u"/opt/seekwell/bin");
  scratch.UseRegistry(u"[HKLM\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=dword:00000001\r\n");
  EXPECT_EQ(GetSeekwellBinDir().view(), u"");
}

TEST(ProductVersion, OfModuleFiles) {
  Scratch scratch;
  EXPECT_EQ(GetProductVersion(FromNativePath((zol::test::FixtureDir() / "fixture64.dll").string())).view(), u"10.5.0");
  EXPECT_EQ(GetProductVersion(FromNativePath((zol::test::FixtureDir() / "default.stp").string())).view(), u"");
  EXPECT_EQ(GetProductVersion(FromNativePath((scratch.root() / "missing.dll").string())).view(), u"");
  EXPECT_EQ(GetProductVersion(StringBase()).view(), u"");
}

}  // namespace
}  // namespace PlgCfg
