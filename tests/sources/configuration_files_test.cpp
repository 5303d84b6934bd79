/*
 * Checks when a source manager writes the default sets of ombra.dll out as configuration files,
 * and how the IndexService section of a fresh file is adapted. The tests put the module, plug-in
 * and registry value in place, list the store types and then read the files back. The binDir value
 * decides whether IndexService is removed or pointed at the plug-in's full path. Files that exist
 * beforehand keep their bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "configuration_files_fixture.h"
#include "platform/env.h"
#include "registry_text.h"

namespace sources_test {
namespace {

TEST_F(ConfigurationFilesTest, FreshStoreTypesLoseIndexServiceWithoutTheSearchProduct) {
  WriteOmbra();
  WriteFile("seekwell/zlpIndex.dll", "");
  struct Case {
    const char* registry;  // null: no registry at all
    const char* why;
  };
  const std::string binDir =
      "[HKEY_LOCAL_MACHINE\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"";
  const std::string withoutPlugIn = binDir + Path("elsewhere") + "\"\r\n";
  for (const Case& c :
       {Case{nullptr, "no registry value"}, Case{withoutPlugIn.c_str(), "no plug-in file there"}}) {
    // An existing file is not written again, so without this the second case would see the first
    // one's result.
    std::filesystem::remove(Path("types.ini"));
    if (c.registry != nullptr) SetRegistry(c.registry);
    Manager();
    SetHostVersion("2", "0", "0");
    EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"CSV", "Easy"})) << c.why;
    EXPECT_FALSE(PlgCfg::ini::SectionExists(env_, u"IndexService", WPath("types.ini"), false))
        << c.why;
  }
  // The sources file is created as well, holding nothing but the UTF-16 little-endian byte order
  // mark.
  EXPECT_EQ(ReadFile("stores.ini"), "\xFF\xFE");
}

TEST_F(ConfigurationFilesTest, FreshStoreTypesPointIndexServiceAtTheSearchProduct) {
  WriteOmbra();
  WriteFile("seekwell/zlpIndex.dll", "");
  // Registry text uses the backslash as an escape character, so a Windows path has to be escaped
  // first.
  SetRegistry("[HKEY_LOCAL_MACHINE\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"" +
              zol::test::RegistryEscaped(std::string_view(Path("seekwell"))) + "\"\r\n");
  Manager();
  // Easy is in the default set but not listed here, where no host version is set; the tests that
  // set one expect it.
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"CSV", "IndexService"}));
  const std::string plugIn = zol::platform::JoinFolder(Path("seekwell"), "zlpIndex.dll");
  EXPECT_EQ(Key(u"IndexService", u"PlugIn"), plugIn);
  // Just the module name inside the quotes is replaced; the resource type and number after it
  // stay.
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
  SetRegistry("[HKEY_LOCAL_MACHINE\\Software\\Orvelle\\Common\\Seekwell]\r\n\"binDir\"=\"" +
              zol::test::RegistryEscaped(std::string_view(Path("seekwell"))) + "\"\r\n");
  // Icon number 9 differs from the default set's 2, which shows whose section was edited.
  const std::string mine =
      "[IndexService]\ntype=IndexService\nPlugIn=zlpIndex.dll\nIcon=\"zlpIndex.dll\" ICO 9\n";
  WriteFile("types.ini", mine);
  Manager(true);
  manager_->GetStoreTypeNames();
  EXPECT_EQ(ReadFile("types.ini"), mine);
  const std::string plugIn = zol::platform::JoinFolder(Path("seekwell"), "zlpIndex.dll");
  EXPECT_EQ(Key(u"IndexService", u"PlugIn", "extra.ini"), plugIn);
  EXPECT_EQ(Key(u"IndexService", u"Icon", "extra.ini"), "\"" + plugIn + "\" ICO 2");
}

TEST_F(ConfigurationFilesTest, AdditionalFileGetsTheDefaultSet) {
  WriteOmbra();
  Manager(true);
  SetHostVersion("1", "1", "0");
  // The main file gets set 110 and extra.ini gets set 109. CSV is present in extra.ini, as checked
  // below, yet of that file just Easy is listed.
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"Beside", "Easy"}));
  EXPECT_EQ(ReadFile("types.ini"), *mkpe::Utf8ToUtf16LeText(kBesideAdditionalSet));
  EXPECT_EQ(Key(u"CSV", u"PlugIn", "extra.ini"), "zlpCsv.dll");

  // Existing files are left as they are.
  WriteFile("types.ini", "[Mine]\ntype=Mine\n");
  // The same manager answers from the replaced text, so its list follows the file.
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"Mine", "Easy"}));
  EXPECT_EQ(ReadFile("types.ini"), "[Mine]\ntype=Mine\n");
}

TEST_F(ConfigurationFilesTest, WithoutTheModuleNothingIsCreatedUntilItAppears) {
  Manager();
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), Names{});
  EXPECT_FALSE(Exists("types.ini"));
  EXPECT_EQ(manager_->OpenStoreType(u"CSV"), nullptr);

  WriteOmbra();
  // The earlier failure is not remembered: the same manager finds the store type once the module
  // exists.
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

}  // namespace
}  // namespace sources_test
