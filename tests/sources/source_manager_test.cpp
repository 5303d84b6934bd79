#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/ini_access.h"
#include "sources/paths.h"
#include "sources_fixture.h"

namespace sources_test {
namespace {

using PlgCfg::iSource;
using PlgCfg::iSourceType;

// Keeps order and duplicates, so comparisons with the result also check the order of a listing.
std::vector<std::string> Narrow(const std::vector<StringBase>& names) {
  std::vector<std::string> out;
  for (const StringBase& name : names) out.push_back(N(name));
  return out;
}

using Names = std::vector<std::string>;

// Only CSV is listed without a recent enough host. XYZ has a plain type name, so its plug-in is
// what hides it; the capitals check that ZLPEASY.DLL is matched like the zlpEasy.dll of other
// tests.
constexpr const char* kGatedTypes =
    "[DAT]\ntype=DAT\nPlugIn=zlpDat.dll\n"
    "[CSV]\ntype=CSV\nPlugIn=zlpCsv.dll\n"
    "[XYZ]\ntype=XYZ\nPlugIn=ZLPEASY.DLL\n";

// The version parts are text because the settings they go into take text.
struct VersionCase {
  const char* major;
  const char* minor;
  const char* update;
  bool showsGated;
};

// SourcesTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class VisibilityTest : public SourcesTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VisibilityTest, GatedStoreTypesFollowTheHostVersion) {
  WriteFile("types.ini", kGatedTypes);
  WriteFile("extra.ini", "[E1]\ntype=E1\nPlugIn=zlpEasy.dll\n[N1]\ntype=N1\nPlugIn=zlpN1.dll\n");
  Manager(true);
  SetHostVersion(GetParam().major, GetParam().minor, GetParam().update);
  const Names expected = GetParam().showsGated ? Names{"DAT", "CSV", "XYZ", "E1"} : Names{"CSV"};
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), expected);

  // Sources of a store type hidden in both files are hidden as well.
  WriteFile("stores.ini", "[s1]\nType=DAT\n[s2]\nType=CSV\n");
  EXPECT_EQ(Narrow(manager_->GetSourceNames(u"DAT")),
            GetParam().showsGated ? Names{"s1"} : Names{});
  EXPECT_EQ(Narrow(manager_->GetSourceNames(u"CSV")), Names{"s2"});
}

INSTANTIATE_TEST_SUITE_P(HostVersions, VisibilityTest,
                         ::testing::Values(VersionCase{"1", "0", "1", false},
                                           VersionCase{"1", "0", "2", true},
                                           VersionCase{"1", "1", "0", true},
                                           VersionCase{"2", "0", "0", true}));

// A host that never gave its version is treated like one that is too old.
TEST_F(SourcesTest, NoHostVersionHidesGatedStoreTypes) {
  WriteFile("types.ini", kGatedTypes);
  Manager();
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), Names{"CSV"});
}

TEST_F(SourcesTest, AdditionalFileOffersOnlyItsEasyPlugIns) {
  WriteFile("types.ini", "[CSV]\ntype=CSV\nPlugIn=zlpCsv.dll\n[E1]\ntype=E1\nPlugIn=zlpEasy.dll\n");
  WriteFile("extra.ini", "[E1]\ntype=E1\nPlugIn=zlpEasy.dll\n[N1]\ntype=N1\nPlugIn=zlpN1.dll\n");
  Manager(true);
  SetHostVersion("2", "0", "0");
  // A name found in both files is listed twice.
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"CSV", "E1", "E1"}));

  // A type that the additional file may not offer cannot be opened by name either; it is not
  // merely left out of the listing.
  EXPECT_EQ(manager_->OpenStoreType(u"N1"), nullptr);
  // The lookup ignores case, but the record answers with the spelling in the file.
  iSourceType* easy = manager_->OpenStoreType(u"e1");
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(N(easy->GetTypeName()), "E1");
  easy->Release();
}

TEST_F(SourcesTest, ListsEveryStoreTypeOfALargeFile) {
  // Far more section names than the 2046 characters a fixed listing buffer could take.
  std::string types;
  for (int i = 0; i < 10000; ++i)
    types += "[Type" + std::to_string(i) + "]\ntype=Type" + std::to_string(i) + "\n";
  WriteFile("types.ini", types);
  Manager();
  const std::vector<StringBase> names = manager_->GetStoreTypeNames();
  ASSERT_EQ(names.size(), 10000u);
  EXPECT_EQ(N(names.front()), "Type0");
  EXPECT_EQ(N(names.back()), "Type9999");
}

TEST_F(SourcesTest, OpenSourceBindsToTheFileHoldingItsStoreType) {
  WriteFile("types.ini", "[CSV]\ntype=CSV\nalias=from types\n");
  WriteFile("extra.ini", "[E1]\ntype=E1\nPlugIn=zlpEasy.dll\nalias=from extra\n");
  WriteFile("stores.ini", "[a]\nType=CSV\n[b]\nType=E1\n");
  Manager(true);
  for (const auto& [source, alias] :
       {std::pair{u"a", "from types"}, std::pair{u"b", "from extra"}}) {
    iSource* record = manager_->OpenSource(source);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(N(record->GetAlias()), alias);
    record->Release();
  }
  EXPECT_EQ(manager_->OpenSource(u"missing"), nullptr);
}

// The filter ignores case, so Type=csv counts as CSV. An empty type name selects all sources,
// including "two", whose type FILES has no section in types.ini.
TEST_F(SourcesTest, SourceNamesOfAStoreTypeOrAll) {
  WriteFile("types.ini", "[CSV]\ntype=CSV\n");
  WriteFile("stores.ini", "[one]\nType=csv\n[two]\nType=FILES\n[three]\nType=CSV\n");
  Manager();
  EXPECT_EQ(Narrow(manager_->GetSourceNames(u"CSV")), (Names{"one", "three"}));
  EXPECT_EQ(Narrow(manager_->GetSourceNames(u"")), (Names{"one", "two", "three"}));
  EXPECT_EQ(Narrow(manager_->GetSourceNames(u"SQL")), Names{});
}

TEST_F(SourcesTest, CreateStoreTypeRefusesInvalidAndReservedNames) {
  WriteFile("types.ini", "[Full]\ntype=Full\nPlugIn=full.dll\n");
  Manager();
  for (const char16_t* invalid : {u"", u"a.b", u"a/b", u"a'b", u"a;b", u"a=b", u"a+b", u"a<b",
                                  u"a>b", u"a|b", u"a[b", u"a]b", u"a\"b", u"a\\b"}) {
    EXPECT_EQ(manager_->CreateStoreType(invalid, u"x.dll", u""), PlgCfg::StoreTypeNameInvalid)
        << N(invalid);
  }
  for (const char16_t* taken : {u"excel", u"RM8X", u"AsciiFilter", u"full"}) {
    EXPECT_EQ(manager_->CreateStoreType(taken, u"x.dll", u""), PlgCfg::StoreTypeNameTaken)
        << N(taken);
  }
  EXPECT_EQ(ReadFile("types.ini"), "[Full]\ntype=Full\nPlugIn=full.dll\n");
}

// Names that no listing would show as they are, or that would land in another section once the
// file trims them: refused before anything is written.
TEST_F(SourcesTest, CreateRefusesNamesThatWouldNotReadBack) {
  const std::string types = "[CSV]\ntype=CSV\nPlugIn=csv.dll\n";
  const std::string stores = "[Mine]\r\nType=CSV\r\nName=Mine\r\nParams=p\r\n";
  WriteFile("types.ini", types);
  WriteFile("stores.ini", stores);
  Manager();
  for (const char16_t* name :
       {u"", u" ", u"\t", u" \f ", u" Mine", u"Mine ", u"Mine\t", u"\vMine", u" New "}) {
    EXPECT_EQ(manager_->CreateSource(name, u"CSV", u"q"), PlgCfg::SourceRefused)
        << "\"" << N(name) << "\"";
    EXPECT_EQ(manager_->CreateStoreType(name, u"x.dll", u""), PlgCfg::StoreTypeNameInvalid)
        << "\"" << N(name) << "\"";
  }
  for (const char16_t* name : {u" CSV", u"CSV ", u"CSV\t"}) {
    EXPECT_EQ(manager_->CreateStoreType(name, u"x.dll", u""), PlgCfg::StoreTypeNameInvalid)
        << "\"" << N(name) << "\"";
  }
  EXPECT_EQ(ReadFile("types.ini"), types);
  EXPECT_EQ(ReadFile("stores.ini"), stores);
}

// [Half] has no PlugIn key, so unlike [Full] in the test above it does not reserve its name and
// creation succeeds.
TEST_F(SourcesTest, CreateStoreTypeReplacesAnIncompleteSection) {
  WriteFile("types.ini", "[Half]\ntype=Half\nDescription=left over\n");
  Manager();
  ASSERT_EQ(manager_->CreateStoreType(u"Half", u"half.dll", u"cfg.stp"), PlgCfg::StoreTypeCreated);
  const StringBase file = WPath("types.ini");
  // The old Description is gone, which shows that the section is replaced as a whole and not
  // merged with the new keys.
  EXPECT_EQ(N(PlgCfg::ini::ReadKey(env_, u"Half", u"Description", file)), "");
  // The caller passes only name, plug-in and default configuration; alias is filled from the name,
  // and Caching and ReadOnly start as YES.
  for (const auto& [key, value] : {std::pair{u"type", "Half"}, std::pair{u"PlugIn", "half.dll"},
                                   std::pair{u"DefaultCfg", "cfg.stp"}, std::pair{u"alias", "Half"},
                                   std::pair{u"Caching", "YES"}, std::pair{u"ReadOnly", "YES"}}) {
    EXPECT_EQ(N(PlgCfg::ini::ReadKey(env_, u"Half", key, file)), value) << N(key);
  }
}

// Names clash regardless of case, and a clash leaves the old Type and Params as they were.
TEST_F(SourcesTest, CreateSourceOfAnExistingNameWritesNothing) {
  const std::string stores = "[Mine]\r\nType=CSV\r\nName=Mine\r\nParams=old\r\n";
  WriteFile("stores.ini", stores);
  Manager();
  EXPECT_EQ(manager_->CreateSource(u"MINE", u"SQL", u"new"), PlgCfg::SourceNameTaken);
  EXPECT_EQ(ReadFile("stores.ini"), stores);

  // No types.ini exists in this test, so a source can be created and opened although its store
  // type SQL is defined nowhere.
  EXPECT_EQ(manager_->CreateSource(u"Other", u"SQL", u"<a>1</a>"), PlgCfg::SourceCreated);
  iSource* created = manager_->OpenSource(u"Other");
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->IsOfType(u"sql"));
  EXPECT_EQ(N(created->GetParams()), "<a>1</a>");
  // Read directly from the file, past the manager, to check the stored key itself.
  EXPECT_EQ(N(PlgCfg::ini::ReadKey(env_, u"Other", u"Name", WPath("stores.ini"))), "Other");
  created->Release();
}

TEST_F(SourcesTest, UnsetStorageKindsRefuseEveryGuardedOperation) {
  WriteFile("types.ini", "[CSV]\ntype=CSV\nPlugIn=csv.dll\n");
  WriteFile("stores.ini", "[s]\nType=CSV\n");
  // Created directly because Manager() would set the storage kinds, and this part needs a manager
  // without them.
  manager_ = PlgCfg::CreateSourceManager(env_);
  EXPECT_FALSE(manager_->SetSetting(PlgCfg::SettingStoresFile, WPath("stores.ini")));
  EXPECT_FALSE(manager_->SetSetting(PlgCfg::SettingStoreTypesFile, WPath("types.ini")));
  StringBase value(u"unchanged");
  // A failed read must leave the caller's value alone, hence the text put into it beforehand.
  EXPECT_FALSE(manager_->GetSetting(PlgCfg::SettingStoresFile, value));
  EXPECT_EQ(N(value), "unchanged");

  // Files set while the kinds were the INI file, then the kinds taken away again.
  Manager();
  // Manager() kept the same object and its file settings. With other kinds than the INI file those
  // paths remain set but must no longer be used, so opening, creating and deleting all fail.
  manager_->SetStorageKind(PlgCfg::StorageOfStores, 2);
  manager_->SetStorageKind(PlgCfg::StorageOfStoreTypes, 1);
  EXPECT_EQ(manager_->OpenStoreType(u"CSV"), nullptr);
  EXPECT_EQ(manager_->OpenSource(u"s"), nullptr);
  EXPECT_EQ(manager_->CreateSource(u"t", u"CSV", u""), PlgCfg::SourceRefused);
  EXPECT_EQ(manager_->CreateStoreType(u"New", u"new.dll", u""), PlgCfg::StoreTypeRefused);
  EXPECT_FALSE(manager_->DeleteSource(u"s"));
  EXPECT_FALSE(manager_->DeleteStoreType(u"CSV"));
  EXPECT_EQ(ReadFile("types.ini"), "[CSV]\ntype=CSV\nPlugIn=csv.dll\n");
  EXPECT_EQ(ReadFile("stores.ini"), "[s]\nType=CSV\n");
}

TEST_F(SourcesTest, SettingsTable) {
  // Reads the bin path before Manager() is called, since that call replaces the default.
  manager_ = PlgCfg::CreateSourceManager(env_);
  StringBase value;
  // The bin path starts as the current folder with a separator behind it.
  ASSERT_TRUE(manager_->GetSetting(PlgCfg::SettingBinPath, value));
  EXPECT_EQ(N(value), Path("cwd") + char(PlgCfg::kPathSeparator));

  Manager(true);
  // Setting and reading have separate answers because some indexes, 2 and 8, accept a value but do
  // not give it back.
  struct Case {
    uint32_t index;
    const char16_t* set;
    bool setAnswer;
    bool getAnswer;
    const char* got;
  };
  // Indexes 5 to 7 are stored as numbers: "  12abc" skips the blanks and stops at the first
  // letter, giving 12; "none" has no digits and gives 0; a sign is kept. Indexes 4 and 9 are
  // refused both ways.
  const Case cases[] = {
      {0, u"/x/stores.ini", true, true, "/x/stores.ini"},
      {1, u"/x/types.ini", true, true, "/x/types.ini"},
      {2, u"/x/gui.ocx", true, false, ""},
      {3, u"/x/bin/", true, true, "/x/bin/"},
      {4, u"anything", false, false, ""},
      {5, u"  12abc", true, true, "12"},
      {6, u"none", true, true, "0"},
      {7, u"-3", true, true, "-3"},
      {8, u"/x/extra.ini", true, false, ""},
      {9, u"anything", false, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager_->SetSetting(c.index, c.set), c.setAnswer) << c.index;
    // A new value in each round, so that a refused read shows as empty and not as the result of
    // the previous index.
    StringBase got;
    EXPECT_EQ(manager_->GetSetting(c.index, got), c.getAnswer) << c.index;
    EXPECT_EQ(N(got), c.got) << c.index;
  }
  EXPECT_EQ(N(manager_->GetBinPath()), "/x/bin/");
}

TEST_F(SourcesTest, GuiComponentFilesPutTheExtraOnesFirst) {
  WriteFile("bin/csv.ocx", "");
  WriteFile("types.ini",
            "[CSV]\ntype=CSV\nocx=csv.ocx\n[DAT]\ntype=DAT\nocx=csv.ocx\n[SQL]\ntype=SQL\nocx="
            "missing.ocx\n");
  Manager();
  manager_->SetSetting(PlgCfg::SettingGuiComponentFile, u"/extra/one.ocx");
  manager_->SetSetting(PlgCfg::SettingGuiComponentFile, u"/extra/two.ocx");
  EXPECT_EQ(Narrow(manager_->GetGuiComponentFiles()),
            (Names{"/extra/one.ocx", "/extra/two.ocx", Path("bin/csv.ocx")}));
}

TEST_F(SourcesTest, DeletingAStoreTypeOfTheAdditionalFileChangesNeitherFile) {
  const std::string types = "[CSV]\ntype=CSV\n";
  const std::string extra = "[E1]\ntype=E1\nPlugIn=zlpEasy.dll\n";
  WriteFile("types.ini", types);
  WriteFile("extra.ini", extra);
  WriteFile("stores.ini", "[s]\nType=CSV\n");
  Manager(true);
  // The answer is true although nothing is removed, so true alone does not prove that the type is
  // gone.
  EXPECT_TRUE(manager_->DeleteStoreType(u"E1"));
  EXPECT_EQ(ReadFile("types.ini"), types);
  EXPECT_EQ(ReadFile("extra.ini"), extra);

  EXPECT_TRUE(manager_->DeleteStoreType(u"csv"));
  EXPECT_TRUE(manager_->DeleteSource(u"S"));
  // Without a version E1 would be hidden anyway, and the listing could not show that it survived
  // the deletion.
  SetHostVersion("2", "0", "0");
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), Names{"E1"});
  EXPECT_EQ(Narrow(manager_->GetSourceNames(u"")), Names{});
}

TEST_F(SourcesTest, FirstListingCreatesTheStoresFileAsAByteOrderMark) {
  WriteFile("types.ini", "[CSV]\ntype=CSV\n");
  Manager();
  ASSERT_FALSE(Exists("stores.ini"));
  manager_->GetStoreTypeNames();
  EXPECT_EQ(ReadFile("stores.ini"), "\xFF\xFE");

  // The first source written into it starts on its first line and keeps the file in UTF-16.
  ASSERT_EQ(manager_->CreateSource(u"s", u"CSV", u""), PlgCfg::SourceCreated);
  EXPECT_EQ(ReadFile("stores.ini").substr(0, 8), std::string("\xFF\xFE[\0s\0]\0", 8));
  EXPECT_EQ(Narrow(manager_->GetSourceNames(u"CSV")), Names{"s"});
}

TEST_F(SourcesTest, ChangesOfAnotherProcessAreSeen) {
  WriteFile("types.ini", "[CSV]\ntype=CSV\nalias=first\n");
  Manager();
  iSourceType* record = manager_->OpenStoreType(u"CSV");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(N(record->GetAlias()), "first");

#ifdef _WIN32
  // The system's command interpreter copies a file the test prepared over the store-types file.
  WriteFile("next.ini", "[CSV]\ntype=CSV\nalias=second\n[NEW]\ntype=NEW\n");
  const std::string rewrite =
      "copy /y \"" + Path("next.ini") + "\" \"" + Path("types.ini") + "\" >nul";
#else
  const std::string rewrite = "printf '[CSV]\\ntype=CSV\\nalias=second\\n[NEW]\\ntype=NEW\\n' > '" +
                              Path("types.ini") + "'";
#endif
  ASSERT_EQ(std::system(rewrite.c_str()), 0);
  EXPECT_EQ(N(record->GetAlias()), "second");
  EXPECT_EQ(Narrow(manager_->GetStoreTypeNames()), (Names{"CSV", "NEW"}));

  // A write is in the file when the call returns.
  ASSERT_EQ(record->SetAlias(u"third"), PlgCfg::WriteDone);
  EXPECT_NE(ReadFile("types.ini").find("alias=third"), std::string::npos);
  record->Release();
}

}  // namespace
}  // namespace sources_test
