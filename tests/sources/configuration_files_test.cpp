#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sources/ini_access.h"
#include "sources_fixture.h"

namespace sources_test {
namespace {

using Names = std::vector<std::string>;

// The default sets: 109 for the store-types file (and the additional one), 110 for the store-types
// file beside an additional one.
constexpr const char* kDefaultSet =
    "[CSV]\ntype=CSV\nPlugIn=zlpCsv.dll\n"
    "[IndexService]\ntype=IndexService\nPlugIn=zlpIndex.dll\n"
    "DefaultCfg=\"zlpIndex.dll\" initfile 3\nIcon=\"zlpIndex.dll\" ICO 2\n"
    "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\n";
constexpr const char* kBesideAdditionalSet = "[Beside]\ntype=Beside\nPlugIn=zlpBeside.dll\n";

class ConfigurationFilesTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    FindModulesHere();
  }
  void WriteOmbra() const {
    mkpe::Resource defaults{u"initfile", 0, 109, 0, *mkpe::Utf8ToUtf16LeText(kDefaultSet)};
    mkpe::Resource beside{u"initfile", 0, 110, 0, *mkpe::Utf8ToUtf16LeText(kBesideAdditionalSet)};
    WriteModule("ombra.dll", {defaults, beside});
  }
  std::string Key(const char16_t* section, const char16_t* key, const char* file = "types.ini") {
    return N(PlgCfg::ini::ReadKey(env_, section, key, WPath(file)));
  }
  static std::vector<std::string> Narrow(const std::vector<StringBase>& names) {
    std::vector<std::string> out;
    for (const StringBase& name : names) out.push_back(N(name));
    return out;
  }
};

TEST_F(ConfigurationFilesTest, FreshStoreTypesLoseIndexServiceWithoutTheSearchProduct) {
  WriteOmbra();
  WriteFile("seekwell/zlpIndex.dll", "");
  struct Case {
    const char* registry;  // null: no registry at all
    const char* why;
  };
  const std::string binDir = "[HKEY_LOCAL_MACHINE\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"";
  const std::string withoutPlugIn = binDir + Path("elsewhere") + "\"\r\n";
  for (const Case& c : {Case{nullptr, "no registry value"}, Case{withoutPlugIn.c_str(), "no plug-in file there"}}) {
    std::filesystem::remove(Path("types.ini"));
    if (c.registry != nullptr) SetRegistry(c.registry);
    Manager();
    SetHostVersion("2", "0", "0");
    EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"CSV", "Easy"})) << c.why;
    EXPECT_FALSE(PlgCfg::ini::SectionExists(env_, u"IndexService", WPath("types.ini"), false)) << c.why;
  }
  EXPECT_EQ(ReadFile("stores.ini"), "\xFF\xFE");
}

TEST_F(ConfigurationFilesTest, FreshStoreTypesPointIndexServiceAtTheSearchProduct) {
  WriteOmbra();
  WriteFile("seekwell/zlpIndex.dll", "");
  SetRegistry("[HKEY_LOCAL_MACHINE\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"" + Path("seekwell") + "\"\r\n");
  Manager();
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"CSV", "IndexService"}));
  const std::string plugIn = Path("seekwell/zlpIndex.dll");
  EXPECT_EQ(Key(u"IndexService", u"PlugIn"), plugIn);
  EXPECT_EQ(Key(u"IndexService", u"DefaultCfg"), "\"" + plugIn + "\" initfile 3");
  EXPECT_EQ(Key(u"IndexService", u"Icon"), "\"" + plugIn + "\" ICO 2");
  // The file keeps the encoding of the default set.
  EXPECT_EQ(ReadFile("types.ini").substr(0, 2), "\xFF\xFE");
}

// Post-processing edits the file just written, even when the store-types file already has an
// IndexService of its own: that one is the user's and stays as it was.
TEST_F(ConfigurationFilesTest, FreshAdditionalFileIsPostProcessedItself) {
  WriteOmbra();
  WriteFile("seekwell/zlpIndex.dll", "");
  SetRegistry("[HKEY_LOCAL_MACHINE\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"" + Path("seekwell") +
              "\"\r\n");
  const std::string mine = "[IndexService]\ntype=IndexService\nPlugIn=zlpIndex.dll\nIcon=\"zlpIndex.dll\" ICO 9\n";
  WriteFile("types.ini", mine);
  Manager(true);
  manager_->GetStoreTypeNames();
  EXPECT_EQ(ReadFile("types.ini"), mine);
  const std::string plugIn = Path("seekwell/zlpIndex.dll");
  EXPECT_EQ(Key(u"IndexService", u"PlugIn", "extra.ini"), plugIn);
  EXPECT_EQ(Key(u"IndexService", u"Icon", "extra.ini"), "\"" + plugIn + "\" ICO 2");
}

TEST_F(ConfigurationFilesTest, AdditionalFileGetsTheDefaultSet) {
  WriteOmbra();
  Manager(true);
  SetHostVersion("1", "1", "0");
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"Beside", "Easy"}));
  EXPECT_EQ(ReadFile("types.ini"), *mkpe::Utf8ToUtf16LeText(kBesideAdditionalSet));
  EXPECT_EQ(Key(u"CSV", u"PlugIn", "extra.ini"), "zlpCsv.dll");

  // Existing files are left as they are.
  WriteFile("types.ini", "[Mine]\ntype=Mine\n");
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"Mine", "Easy"}));
  EXPECT_EQ(ReadFile("types.ini"), "[Mine]\ntype=Mine\n");
}

TEST_F(ConfigurationFilesTest, WithoutTheModuleNothingIsCreatedUntilItAppears) {
  Manager();
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), Names{});
  EXPECT_FALSE(Exists("types.ini"));
  EXPECT_EQ(manager_->OpenStoreType(u"CSV"), nullptr);

  WriteOmbra();
  PlgCfg::iSourceType* csv = manager_->OpenStoreType(u"CSV");
  ASSERT_NE(csv, nullptr);
  EXPECT_EQ(N(csv->GetPlugIn()), "zlpCsv.dll");
  csv->Release();
}

TEST_F(ConfigurationFilesTest, SettingsAloneCreateNoFile) {
  WriteOmbra();
  Manager(true);
  EXPECT_EQ(manager_->CreateSource(u"s", u"CSV", u""), PlgCfg::SourceCreated);
  EXPECT_FALSE(Exists("types.ini"));
  EXPECT_FALSE(Exists("extra.ini"));
}

// Processes that list at the same moment all find the fresh store-types file complete: it is created
// in one step, never written in place while another process may read it, and a second creator
// does not replace the first one's file. (A process may still list IndexService in the moment
// before its creator has post-processed the file.)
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
        const bool whole = seen == Names{"CSV", "Easy"} || seen == Names{"CSV", "IndexService", "Easy"};
        _exit(whole ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    EXPECT_EQ(ReadFile("types.ini"), *mkpe::Utf8ToUtf16LeText(
                                         "[CSV]\ntype=CSV\nPlugIn=zlpCsv.dll\n"
                                         "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\n"))
        << "round " << round;
  }
}

}  // namespace
}  // namespace sources_test
