#include <gtest/gtest.h>

#include "fault_env.h"
#include "registry_text.h"
#include "scratch.h"
#include "sources/default_cfg_file.h"
#include "sources/icon_data.h"
#include "sources/paths.h"
#include "sources/plugin_files.h"
#include "sources/resource_extract.h"
#include "sources/resource_reference.h"

namespace PlgCfg {
namespace {

namespace fs = std::filesystem;
using zol::test::FixtureDir;
using zol::test::ReadFile;
using zol::test::Scratch;

StringBase S(std::u16string_view text) { return StringBase(text); }
StringBase P(const fs::path& path) { return FromNativePath(path.string()); }

// A scratch folder laid out as an installation: a bin path with the test module and an icon, the
// plug-in folder of the registry with a Storlets folder, and a current directory.
class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_.root() / "cwd");
    fs::create_directories(scratch_.root() / "bin");
    fs::copy_file(FixtureDir() / "fixture64.dll", scratch_.root() / "bin" / "plug in.dll", Copy());
    fs::copy_file(FixtureDir() / "tiny.ico", scratch_.root() / "bin" / "plain.ico", Copy());
    fs::copy_file(FixtureDir() / "default.stp", scratch_.root() / "bin" / "plain.stp", Copy());
    scratch_.UseRegistry(
        std::u16string(u"[HKLM\\Software\\Orvelle\\Common\\ZOL]\r\n\"pluginDirEx\"=\"") +
        zol::test::RegistryEscaped(P(scratch_.root() / "plugins").view()) + u"\"\r\n");
    scratch_.env().SetCurrentDirectory((scratch_.root() / "cwd").string());
  }
  static fs::copy_options Copy() { return fs::copy_options::overwrite_existing; }
  StringBase bin() const { return P(scratch_.root() / "bin"); }
  zol::test::TestEnv& env() const { return scratch_.env(); }
  StringBase Resolve(std::u16string_view reference, std::u16string_view extension,
                     ExtractedFile& temp) const {
    return ResolveResourceReference(env(), S(reference), extension, bin(), S(u"CSV"), temp);
  }

  Scratch scratch_;
  const std::string ico_ = ReadFile(FixtureDir() / "tiny.ico");
  const std::string stp_ = ReadFile(FixtureDir() / "default.stp");
};

TEST_F(ResourceTest, PlugInFileSearchOrder) {
  // The store type's folder below the registry's plug-in folder, joined as the library joins it
  // (the value gets a "/", then "Storlets" is joined to it).
  const fs::path storlets =
      fs::path(NativePath(JoinPath(P(scratch_.root() / "plugins") + u"/", S(u"Storlets")))) / "CSV";
  zol::test::WriteFile(storlets / "only_storlets.dll", "s");
  zol::test::WriteFile(storlets / "everywhere.dll", "s");
  zol::test::WriteFile(scratch_.root() / "bin" / "everywhere.dll", "b");
  zol::test::WriteFile(scratch_.root() / "bin" / "bin_and_storlets.dll", "b");
  zol::test::WriteFile(storlets / "bin_and_storlets.dll", "s");
  zol::test::WriteFile(scratch_.root() / "cwd" / "everywhere.dll", "c");
  struct Case {
    std::u16string name;
    fs::path expected;  // empty: nothing
  };
  const Case cases[] = {
      {u"everywhere.dll", scratch_.root() / "cwd" / "everywhere.dll"},
      {u"bin_and_storlets.dll", scratch_.root() / "bin" / "bin_and_storlets.dll"},
      {u"only_storlets.dll", storlets / "only_storlets.dll"},
      {u"missing.dll", {}},
      {u"", {}},
      {std::u16string(P(storlets / "only_storlets.dll").view()), storlets / "only_storlets.dll"},
      {std::u16string(P(scratch_.root() / "absent.dll").view()), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePlugInFile(env(), S(c.name), bin(), S(u"CSV")).view(), P(c.expected).view())
        << S(c.name).toUtf8();
  }
  // Another store type does not look in the CSV folder.
  EXPECT_EQ(ResolvePlugInFile(env(), S(u"only_storlets.dll"), bin(), S(u"DAT")).view(), u"");
}

TEST_F(ResourceTest, EmptyPlugInFolderSearchesStorletsBelowTheCurrentDirectory) {
  scratch_.UseRegistry(u"");
  // The answer is a relative path, which the file system takes against the process's own current
  // directory: that one has to be the folder as well.
  fs::current_path(scratch_.root() / "cwd");
  zol::test::WriteFile(scratch_.root() / "cwd" / "Storlets" / "CSV" / "x.dll", "x");
  EXPECT_EQ(ResolvePlugInFile(env(), S(u"x.dll"), bin(), S(u"CSV")).view(),
            JoinPath(JoinPath(S(u"Storlets"), S(u"CSV")), S(u"x.dll")).view());
}

TEST(ResourceReferenceParse, Forms) {
  struct Case {
    std::u16string_view reference, path, type;
    int32_t number;  // -99: no resource part
  };
  const Case cases[] = {
      {u"\"plug in.dll\" icofile 301", u"plug in.dll", u"icofile", 301},
      {u" \t\"\"x.dll\"\t icofile\t  -1", u"x.dll", u"icofile", -1},
      {u"\"x.dll\"#10 7", u"x.dll", u"#10", 7},
      {u"\"x.dll\" icofile 99999999999", u"x.dll", u"icofile", 2147483647},
      {u"\"x.dll\" icofile 12abc", u"x.dll", u"icofile", 12},
      {u"plug in.dll icofile 301", u"plug in.dll icofile 301", u"", -99},
      {u"\"x.dll\"", u"x.dll", u"", -99},
      {u"\"x.dll\" icofile", u"x.dll", u"", -99},
      {u"\"x.dll\" icofile abc", u"x.dll", u"", -99},
      {u"\"x.dll", u"x.dll", u"", -99},
      {u"\"\" icofile 1", u"icofile 1", u"", -99},  // leading quotes are all skipped
      {u"", u"", u"", -99},
  };
  for (const Case& c : cases) {
    ResourceReference parsed = ParseResourceReference(c.reference);
    SCOPED_TRACE(S(c.reference).toUtf8());
    EXPECT_EQ(parsed.path.view(), c.path);
    ASSERT_EQ(parsed.resource.has_value(), c.number != -99);
    if (parsed.resource) {
      EXPECT_EQ(parsed.resource->type.view(), c.type);
      EXPECT_EQ(parsed.resource->number, c.number);
    }
  }
}

TEST_F(ResourceTest, FileWithTheWantedExtensionIsMeantDirectly) {
  ExtractedFile temp;
  EXPECT_EQ(Resolve(u"plain.ico", u".ico", temp).view(), JoinPath(bin(), S(u"plain.ico")).view());
  EXPECT_TRUE(temp.empty());
  // The extension is compared without regard to case; the name is the file system's business:
  // a file only where names ignore case (Windows), otherwise no such file.
  const bool namesIgnoreCase = fs::exists(scratch_.root() / "bin" / "plain.ICO");
  EXPECT_EQ(Resolve(u"\"plain.ICO\" icofile 301", u".ico", temp).view(),
            namesIgnoreCase ? JoinPath(bin(), S(u"plain.ICO")).view() : u"");
  EXPECT_EQ(Resolve(u"\"plain.ico\" icofile 301", u".ICO", temp).view(),
            JoinPath(bin(), S(u"plain.ico")).view());
  EXPECT_TRUE(scratch_.TempFiles().empty());
}

TEST_F(ResourceTest, ResourceOfAModuleIsCopiedToATemporaryFile) {
  ExtractedFile temp;
  StringBase path = Resolve(u"\"plug in.dll\" icofile 301", u".ico", temp);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(temp.path().view(), path.view());
  fs::path file = NativePath(path);
  EXPECT_EQ(file.parent_path(), fs::u8path(zol::platform::UserTempFolder(scratch_.tmp().string())));
  EXPECT_EQ(file.filename().string().rfind("VXA", 0), 0u);
  if (zol::test::kPosixModes) {
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(ReadFile(file), ico_);
  std::string bytes;
  EXPECT_TRUE(temp.ReadBack(ico_.size(), bytes));
  EXPECT_EQ(bytes, ico_);
  EXPECT_FALSE(temp.ReadBack(ico_.size() - 1, bytes));
  EXPECT_EQ(bytes, "");
  temp.Remove();
  EXPECT_TRUE(temp.empty());
  EXPECT_FALSE(fs::exists(file));
  // The number is used modulo 65536. A new copy replaces the one held before, which goes.
  path = Resolve(u"\"plug in.dll\" stpfile 65737", u".stp", temp);
  EXPECT_EQ(ReadFile(NativePath(path)), stp_);
  const StringBase first = path;
  path = Resolve(u"\"plug in.dll\" #10 7", u".stp", temp);
  EXPECT_EQ(ReadFile(NativePath(path)), stp_);
  EXPECT_FALSE(fs::exists(NativePath(first)));
  temp.Remove();
  EXPECT_TRUE(scratch_.TempFiles().empty());
}

// A copy whose write fails part way (a full disk) is removed at once; nothing is answered.
TEST_F(ResourceTest, CopyThatCannotBeWrittenWholeLeavesNothing) {
  zol::test::FaultEnv faulty(env());
  faulty.FailAt(zol::test::Call::Write, 1, zol::test::Fault::NoSpace);
  ExtractedFile copy =
      ExtractResourceToTempFile(faulty, JoinPath(bin(), S(u"plug in.dll")), 301, S(u"icofile"));
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(faulty.Calls(zol::test::Call::Write), 1u);
  EXPECT_TRUE(scratch_.TempFiles().empty());
}

TEST_F(ResourceTest, ReferencesThatYieldNothingLeaveNoFileBehind) {
  for (std::u16string_view reference : {
           u"plug in.dll icofile 301",      // unquoted: the whole text is the path
           u"\"plug in.dll\"",              // a module without resource part
           u"\"plug in.dll\" icofile 302",  // no such resource
           u"\"plug in.dll\" stpfile 301",  // no such type for that number
           u"\"plain.stp\" icofile 301",    // not a module
           u"\"missing.dll\" icofile 301",
           u"",
       }) {
    ExtractedFile temp;
    EXPECT_EQ(Resolve(reference, u".ico", temp).view(), u"") << S(reference).toUtf8();
    EXPECT_TRUE(temp.empty());
    EXPECT_TRUE(scratch_.TempFiles().empty()) << S(reference).toUtf8();
  }
}

TEST_F(ResourceTest, IconBytesLeaveNoFileBehind) {
  struct Case {
    std::u16string_view reference;
    bool found;
  };
  const Case cases[] = {
      {u"plain.ico", true},
      {u"\"plug in.dll\" icofile 301", true},
      {u"plug in.dll icofile 301", false},
      {u"\"plug in.dll\"", false},
      {u"\"plug in.dll\" icofile 9", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    bool notExtracted = true;
    EXPECT_EQ(LoadIconData(env(), S(c.reference), bin(), S(u"CSV"), bytes, &notExtracted), c.found)
        << S(c.reference).toUtf8();
    EXPECT_FALSE(notExtracted) << "no icon is not a failed extraction";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.found ? ico_ : "");
    EXPECT_TRUE(scratch_.TempFiles().empty()) << S(c.reference).toUtf8();
  }
  EXPECT_TRUE(fs::exists(scratch_.root() / "bin" / "plain.ico"));  // a file found directly stays
}

// An icon resource that the temporary folder does not let through (full, not writable) is told
// apart from no icon at all; nothing is left behind.
TEST_F(ResourceTest, IconThatCannotBeCopiedOutIsToldApartFromNoIcon) {
  const StringBase reference(u"\"plug in.dll\" icofile 301");
  for (const zol::test::Call call :
       {zol::test::Call::CreateTempFile, zol::test::Call::Write, zol::test::Call::ReadBack}) {
    SCOPED_TRACE(zol::test::NameOf(call));
    zol::test::FaultEnv full(env());
    full.FailAt(call, 1, zol::test::Fault::NoSpace);
    std::vector<uint8_t> bytes;
    bool notExtracted = false;
    EXPECT_FALSE(LoadIconData(full, reference, bin(), S(u"CSV"), bytes, &notExtracted));
    EXPECT_TRUE(notExtracted);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(scratch_.TempFiles().empty());
  }
  // A module that cannot be read holds no icon that could be copied out.
  zol::test::FaultEnv unreadable(env());
  unreadable.FailAt(zol::test::Call::Read, 1);
  std::vector<uint8_t> bytes;
  bool notExtracted = true;
  EXPECT_FALSE(LoadIconData(unreadable, reference, bin(), S(u"CSV"), bytes, &notExtracted));
  EXPECT_FALSE(notExtracted);
}

TEST_F(ResourceTest, IconFileBeyondA32BitSizeIsNoIcon) {
  // Sparse, so that it takes no room; the size alone refuses it before anything is read.
  fs::resize_file(scratch_.Write("bin/huge.ico", "x"), (uint64_t{1} << 32) + 1);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(LoadIconData(env(), S(u"huge.ico"), bin(), S(u"CSV"), bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(ResourceTest, DefaultConfigurationCopiedOnceHeldAndDeletedWithItsHolder) {
  StringBase first;
  {
    ExtractedFile held;
    const StringBase reference(u"\"plug in.dll\" stpfile 201");
    first = ResolveDefaultCfgFile(env(), reference, bin(), S(u"CSV"), held);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(held.path().view(), first.view());
    EXPECT_EQ(ReadFile(NativePath(first)), stp_);  // by name, as the host reads it
    EXPECT_EQ(ResolveDefaultCfgFile(env(), reference, bin(), S(u"CSV"), held).view(), first.view());
    EXPECT_EQ(scratch_.TempFiles().size(), 1u);
  }
  EXPECT_FALSE(fs::exists(NativePath(first)));
  EXPECT_TRUE(scratch_.TempFiles().empty());
  ExtractedFile held;

  // A file found directly is not held, and nothing is held when nothing is found.
  EXPECT_EQ(ResolveDefaultCfgFile(env(), S(u"plain.stp"), bin(), S(u"CSV"), held).view(),
            JoinPath(bin(), S(u"plain.stp")).view());
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(
      ResolveDefaultCfgFile(env(), S(u"\"plug in.dll\" stpfile 9"), bin(), S(u"CSV"), held).view(),
      u"");
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(fs::exists(scratch_.root() / "bin" / "plain.stp"));
  EXPECT_TRUE(scratch_.TempFiles().empty());
}

TEST_F(ResourceTest, LoadResourceFindsTheTypeWithoutRegardToCase) {
  StringBase module = JoinPath(bin(), S(u"plug in.dll"));
  std::string bytes = "stale";
  EXPECT_FALSE(LoadResource(env(), module, 202, S(u"stpfile"), bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(LoadResource(env(), JoinPath(bin(), S(u"missing.dll")), 201, S(u"stpfile"), bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(LoadResource(env(), module, 201, S(u"STPFILE"), bytes));
  EXPECT_EQ(bytes, stp_);
}

TEST_F(ResourceTest, TemporaryCopyGoesToTmpWhenTmpdirNamesNoFolder) {
  StringBase module = JoinPath(bin(), S(u"plug in.dll"));
  zol::test::TestEnv byVariable;  // the temporary folder as the variables name it
  for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
    byVariable.SetVariable(variable, (scratch_.root() / "missing").string());
  }
  ExtractedFile copy = ExtractResourceToTempFile(byVariable, module, 301, S(u"icofile"));
  ASSERT_FALSE(copy.empty());  // falls back to the system's folder
#ifdef _WIN32
  const std::string fallback = fs::temp_directory_path().string();
#else
  const std::string fallback = "/tmp";
#endif
  const std::string path = NativePath(copy.path());
  EXPECT_EQ(
      path.rfind(zol::platform::JoinFolder(zol::platform::UserTempFolder(fallback), "VXA"), 0), 0u)
      << path;
  copy.Remove();
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace PlgCfg
