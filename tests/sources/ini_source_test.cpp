/*
 * Drives store-type and source records against real INI files, checking what the readers answer
 * and what text is left on disk. A test typically writes types.ini, and stores.ini when sources
 * matter, then gets a manager, opens a record by name and releases it at the end. A store-type
 * record works on its section of types.ini, while a source record combines its own keys in
 * stores.ini with those of its store type. Some readers derive a missing value and write it back,
 * so reading can change a file, and the order of reading and checking matters. The later tests add
 * a temporary folder for icons and default configurations copied out of modules.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include <zol/com.h>

#include "platform/env.h"
#include "sources/ini_access.h"
#include "sources/paths.h"
#include "sources/source.h"
#include "sources_fixture.h"

namespace sources_test {
namespace {

using PlgCfg::iSource;
using PlgCfg::iSourceType;

class RecordTest : public SourcesTest {
 protected:
  // A record of store type `name` in a store-types file holding `types`.
  iSourceType* StoreType(const std::string& types, const char16_t* name) {
    // The text is written before the manager is asked, so the name is looked up in these contents.
    // The caller owns the record returned and has to release it.
    WriteFile("types.ini", types);
    Manager();
    iSourceType* record = manager_->OpenStoreType(name);
    // A fatal ASSERT needs a function returning void, so a failed open is recorded here and the
    // null pointer still goes to the caller.
    EXPECT_NE(record, nullptr);
    return record;
  }
  StringBase Key(const char16_t* section, const char16_t* key, const char* file = "types.ini") {
    return PlgCfg::ini::ReadKey(env_, section, key, WPath(file));
  }
  bool HasKey(const char16_t* section, const char16_t* key, const char* file = "types.ini") const {
    const std::string bytes = ReadFile(file);
    // Raw bytes tell a key with an empty value from a missing one, which ReadKey answers alike
    // with an empty text. The line feed in front anchors the match, so "version" is not found
    // inside a longer key, and the search respects case.
    return bytes.find("\n" + N(key) + "=") != std::string::npos;
  }
};

TEST_F(RecordTest, FlagsReadTheirDefaultsAndYesNo) {
  struct Case {
    const char* line;
    bool (iSourceType::*read)();
    bool expected;
  };
  // The empty line leaves the key out and shows the default. Once a key is there, the word yes in
  // any case means true and other words mean false: "Caching=1" is false although the default is
  // true. The filter flag works the other way round, as just "caseinsensitive" turns it off and
  // "insensitive" leaves it on.
  const Case cases[] = {
      {"", &iSourceType::IsCaching, true},
      {"Caching=no", &iSourceType::IsCaching, false},
      {"Caching=yes", &iSourceType::IsCaching, true},
      {"Caching=1", &iSourceType::IsCaching, false},
      {"", &iSourceType::IsReadOnly, false},
      {"ReadOnly=Yes", &iSourceType::IsReadOnly, true},
      {"ReadOnly=true", &iSourceType::IsReadOnly, false},
      {"", &iSourceType::IsSystem, false},
      {"System=YES", &iSourceType::IsSystem, true},
      {"", &iSourceType::GetEditMode, false},
      {"EditMode=yes", &iSourceType::GetEditMode, true},
      {"", &iSourceType::IsFilterCaseSensitive, true},
      {"DefaultFilterCase=caseinsensitive", &iSourceType::IsFilterCaseSensitive, false},
      {"DefaultFilterCase=insensitive", &iSourceType::IsFilterCaseSensitive, true},
  };
  for (const Case& c : cases) {
    iSourceType* record = StoreType(std::string("[CSV]\ntype=CSV\n") + c.line + "\n", u"CSV");
    EXPECT_EQ((record->*c.read)(), c.expected) << c.line;
    record->Release();
  }
}

TEST_F(RecordTest, FlagSettersWriteTheirWords) {
  iSourceType* record = StoreType("[CSV]\ntype=CSV\n", u"CSV");
  struct Case {
    PlgCfg::WriteResult (iSourceType::*write)(bool);
    bool (iSourceType::*read)();
    const char16_t* key;
    const char* whenTrue;
    const char* whenFalse;
  };
  const Case cases[] = {
      {&iSourceType::SetCaching, &iSourceType::IsCaching, u"Caching", "YES", "NO"},
      {&iSourceType::SetReadOnly, &iSourceType::IsReadOnly, u"ReadOnly", "YES", "NO"},
      {&iSourceType::SetSystem, &iSourceType::IsSystem, u"System", "YES", "NO"},
      {&iSourceType::SetEditMode, &iSourceType::GetEditMode, u"EditMode", "YES", "NO"},
      {&iSourceType::SetProtected, &iSourceType::IsProtected, u"Protected", "YES", "NO"},
      {&iSourceType::SetFilterCaseSensitive, &iSourceType::IsFilterCaseSensitive,
       u"DefaultFilterCase", "CASESENSITIVE", "CASEINSENSITIVE"},
  };
  for (const Case& c : cases) {
    // Writing both values makes sure that one of them differs from the flag's default, so a setter
    // that did nothing could not pass.
    for (bool value : {true, false}) {
      EXPECT_EQ((record->*c.write)(value), PlgCfg::WriteDone);
      EXPECT_EQ(N(Key(u"CSV", c.key)), value ? c.whenTrue : c.whenFalse);
      EXPECT_EQ((record->*c.read)(), value);
    }
  }
  record->Release();
}

TEST_F(RecordTest, NumbersReadTheirLeadingDigits) {
  struct Case {
    const char* line;
    int32_t helpId;
    uint32_t refCount;
  };
  // Reading stops at the first character that is no digit, so "42abc" gives 42. Text without
  // leading digits gives the default, -1 or 0. "-5" is kept by the signed help number but gives 0
  // for the unsigned count. 99999999999 stops at the largest value of each type; wrapped to 32
  // bits it would be 1215752191.
  const Case cases[] = {
      {"", -1, 0},
      {"HelpId=42abc\nRefCount=7x", 42, 7},
      {"HelpId=abc\nRefCount=abc", -1, 0},
      {"HelpId=-5\nRefCount=-5", -5, 0},
      {"HelpId=99999999999\nRefCount=99999999999", 2147483647, 4294967295u},
  };
  for (const Case& c : cases) {
    iSourceType* record = StoreType(std::string("[CSV]\n") + c.line + "\n", u"CSV");
    EXPECT_EQ(record->GetHelpId(), c.helpId) << c.line;
    EXPECT_EQ(record->GetRefCount(), c.refCount) << c.line;
    record->Release();
  }
  iSourceType* record = StoreType("[CSV]\n", u"CSV");
  record->SetHelpId(-17);
  EXPECT_EQ(N(record->GetHelpIdText()), "-17");
  // 4000000000 lies above 2147483647, so the count has to pass through writing and reading as an
  // unsigned number.
  EXPECT_EQ(record->SetRefCount(4000000000u), PlgCfg::WriteDone);
  EXPECT_EQ(record->GetRefCount(), 4000000000u);
  record->Release();
}

TEST_F(RecordTest, AllFileFiltersJoinOnlyWhatIsThere) {
  struct Case {
    const char* lines;
    const char* all;
  };
  // A bar is added just when both filters are there. The first one already ends in a bar, hence
  // the double bar in "Text|*.txt||Mine|*.my|"; a filter standing alone comes back unchanged.
  const Case cases[] = {
      {"", ""},
      {"FileFilter=Text|*.txt|", "Text|*.txt|"},
      {"UserFileFilter=Mine|*.my|", "Mine|*.my|"},
      {"FileFilter=Text|*.txt|\nUserFileFilter=Mine|*.my|", "Text|*.txt||Mine|*.my|"},
  };
  for (const Case& c : cases) {
    iSourceType* record = StoreType(std::string("[CSV]\n") + c.lines + "\n", u"CSV");
    EXPECT_EQ(N(record->GetAllFileFilters()), c.all) << c.lines;
    record->Release();
  }
}

TEST_F(RecordTest, ModelTypeIsDerivedForKnownStoreTypes) {
  struct Case {
    const char* section;
    const char* lines;
    PlgCfg::ModelType expected;
    const char* written;  // ModelType afterwards; null when no key may be written
  };
  // Derivation matches the section name exactly, so "CSV" gives the PQM model and "csv" gives
  // none. A section of another name gets it through EasyPluginParam. The lower-case word
  // "undefined" counts as not set and is replaced, whereas "Undefined" is taken as a stored answer
  // and stays. Stored model names are matched without regard to case, and their spelling on disk
  // is kept.
  const Case cases[] = {
      {"CSV", "", PlgCfg::ModelTypePqm, "PQM_1_0"},
      {"csv", "", PlgCfg::ModelTypeUndefined, nullptr},
      {"Mine", "EasyPluginParam=<x/>", PlgCfg::ModelTypePqm, "PQM_1_0"},
      {"GRM", "ModelType=undefined", PlgCfg::ModelTypePqm, "PQM_1_0"},
      {"GRM", "ModelType=dynamic", PlgCfg::ModelTypeDynamic, "dynamic"},
      {"GRM", "ModelType=Undefined", PlgCfg::ModelTypeUndefined, "Undefined"},
      {"Mine", "ModelType=pqm_1_0", PlgCfg::ModelTypePqm, "pqm_1_0"},
  };
  for (const Case& c : cases) {
    const std::string section = c.section;
    const StringBase name = W(section);
    // The name is held in a variable because its c_str() pointer is passed on several times below.
    iSourceType* record = StoreType("[" + section + "]\n" + c.lines + "\n", name.c_str());
    EXPECT_EQ(record->GetModelType(), c.expected) << section << " " << c.lines;
    if (c.written == nullptr) {
      // The raw search is needed here: ReadKey would give an empty text for an empty key too.
      EXPECT_FALSE(HasKey(name.c_str(), u"ModelType")) << section;
    } else {
      EXPECT_EQ(N(Key(name.c_str(), u"ModelType")), c.written) << section << " " << c.lines;
    }
    record->Release();
  }
  iSourceType* record = StoreType("[Mine]\n", u"Mine");
  // The bare value 3 is written as "undefined", the same word that reading treats like a missing
  // key.
  for (const auto& [model, text] :
       {std::pair{PlgCfg::ModelTypeDynamic, "Dynamic"}, std::pair{PlgCfg::ModelTypePqm, "PQM_1_0"},
        std::pair{static_cast<PlgCfg::ModelType>(3), "undefined"}}) {
    EXPECT_EQ(record->SetModelType(model), PlgCfg::WriteDone);
    EXPECT_EQ(N(Key(u"Mine", u"ModelType")), text);
  }
  record->Release();
}

TEST_F(RecordTest, ProtectionIsDerivedAndWrittenBack) {
  struct Case {
    const char* section;
    bool expected;
    const char* written;
  };
  // The name must match in upper case: "zolconfig" is not protected. The negative answer is
  // written back too, so a read leaves YES or NO in the section either way.
  for (const Case& c :
       {Case{"ZOLCONFIG", true, "YES"}, Case{"zolconfig", false, "NO"}, Case{"CSV", false, "NO"}}) {
    const StringBase name = W(c.section);
    iSourceType* record = StoreType(std::string("[") + c.section + "]\ntype=x\n", name.c_str());
    EXPECT_EQ(record->IsProtected(), c.expected) << c.section;
    EXPECT_EQ(N(Key(name.c_str(), u"Protected")), c.written) << c.section;
    record->Release();
  }
}

// A source whose `Type` is empty or blank has no store-type section: reading its derived values
// writes nothing (no "[]" section appears), its setters of store-type keys fail, and blank new
// names are refused.
TEST_F(RecordTest, SourceWithoutStoreTypeWritesNoBlankSection) {
  const std::string types = "[CSV]\ntype=CSV\n";
  // The quotes let a lone space or tab reach the reader as the value of the key, so the blank
  // cases differ from the empty one.
  for (const char* type : {"", "\" \"", "\"\t\""}) {
    const std::string stores = std::string("[s]\nType=") + type + "\nParams=p\n";
    WriteFile("types.ini", types);
    WriteFile("stores.ini", stores);
    Manager();
    iSource* record = manager_->OpenSource(u"s");
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsProtected()) << type;
    EXPECT_EQ(record->GetModelType(), PlgCfg::ModelTypeUndefined) << type;
    EXPECT_EQ(N(record->GetVersion()), "") << type;
    EXPECT_EQ(record->SetAlias(u"a"), PlgCfg::WriteFailed) << type;
    EXPECT_EQ(record->SetModelType(PlgCfg::ModelTypePqm), PlgCfg::WriteFailed) << type;
    EXPECT_EQ(record->RenameType(u" "), PlgCfg::RenameNameInvalid) << type;
    EXPECT_EQ(record->RenameSource(u" "), PlgCfg::RenameNameInvalid) << type;
    EXPECT_EQ(record->RenameSource(u"\t"), PlgCfg::RenameNameInvalid) << type;
    // Whole files are compared after the reads, the failed setters and the refused renames, so an
    // added section or key would show whichever call caused it.
    EXPECT_EQ(ReadFile("types.ini"), types) << type;
    EXPECT_EQ(ReadFile("stores.ini"), stores) << type;
    record->Release();
  }
}

// Values derived on reading are written back only into the store type's own section: a source
// whose store type has none (here GRM, whose model is derived as the measurement model, the
// default source "My Computer" of FILES, and a type the collation takes for CSV although the file
// does not) adds no section, and so no store type, by being read.
TEST_F(RecordTest, DerivedValuesOfAMissingStoreTypeAreNotWrittenBack) {
  const std::string types = "[CSV]\ntype=CSV\n";
  // "My Computer" has Protected=YES in its own section, yet IsProtected is expected to be false
  // below: it answers for the store type, and IsSourceProtected answers for the source.
  const std::string stores =
      "[s]\nType=GRM\n[My Computer]\nType=FILES\nProtected=YES\n[c]\nType=CSV\x05\n";
  WriteFile("types.ini", types);
  WriteFile("stores.ini", stores);
  Manager();
  for (const char16_t* name : {u"s", u"My Computer", u"c"}) {
    iSource* record = manager_->OpenSource(name);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsProtected()) << N(name);
    // The view makes this a comparison of characters; two plain pointers would be compared by
    // address. GRM still gets its derived model in the answer, although nothing is stored.
    EXPECT_EQ(record->GetModelType(), name == std::u16string_view(u"s")
                                          ? PlgCfg::ModelTypePqm
                                          : PlgCfg::ModelTypeUndefined);
    EXPECT_EQ(N(record->GetVersion()), "");
    record->Release();
  }
  EXPECT_EQ(ReadFile("types.ini"), types);
  EXPECT_EQ(ReadFile("stores.ini"), stores);
}

TEST_F(RecordTest, DefaultSourcesAreProtected) {
  struct Case {
    const char* source;
    const char* type;
    const char* stored;  // Protected before, or empty
    bool expected;
    const char* after;  // Protected afterwards
  };
  // Without a stored value, name and type must both fit: "My Computer" goes with FILES and "My
  // Seekwell" with IndexService, in any case, and crossing them gives false. A derived true is
  // written as YES, but a derived false writes nothing, unlike the store type's own flag. A stored
  // value wins both ways: "no" unprotects a default source and "Yes" protects an ordinary one.
  const Case cases[] = {
      {"My Computer", "FILES", "", true, "YES"},
      {"my computer", "files", "", true, "YES"},
      {"My Seekwell", "IndexService", "", true, "YES"},
      {"My Computer", "CSV", "", false, ""},
      {"My Seekwell", "FILES", "", false, ""},
      {"My Computer", "FILES", "no", false, "no"},
      {"Other", "CSV", "Yes", true, "Yes"},
  };
  for (const Case& c : cases) {
    WriteFile("types.ini", "[FILES]\n");
    // An empty stored value leaves the whole Protected line out, so those cases test the
    // derivation and not an empty key.
    WriteFile("stores.ini", std::string("[") + c.source + "]\nType=" + c.type + "\n" +
                                (*c.stored ? std::string("Protected=") + c.stored + "\n" : ""));
    Manager();
    const StringBase source = W(c.source);
    iSource* record = manager_->OpenSource(source);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->IsSourceProtected(), c.expected) << c.source << "/" << c.type;
    EXPECT_EQ(N(Key(source.c_str(), u"Protected", "stores.ini")), c.after)
        << c.source << "/" << c.type;
    record->Release();
  }
}

TEST_F(RecordTest, PlugInPathIsResolvedBelowTheBinPath) {
  WriteFile("bin/zlpEasy.dll", "");
  WriteFile("bin/sub/GraphonStorlet.dll", "");
  // The expected path is joined by the library's own function, so the separator fits the system
  // the test runs on.
  auto inBin = [this](const char* name) { return N(PlgCfg::JoinPath(WPath("bin/"), W(name))); };
  // Where names ignore case (Windows) another spelling names the same file.
  const bool namesIgnoreCase = Exists("bin/ZLPEASY.DLL");
#ifdef _WIN32
  const std::string absolute = "C:\\nowhere\\zlpEasy.dll";
#else
  const std::string absolute = "/nowhere/zlpEasy.dll";
#endif
  struct Case {
    const char* plugIn;
    std::string path;
    bool easy;
    bool graphon;
  };
  // A relative name gives a path just when the file exists below the bin folder, so "missing.dll"
  // gives an empty text. The absolute path comes back unchanged although the test creates no such
  // file, and its file name still decides the plug-in kind.
  const Case cases[] = {
      {"", "", false, false},
      {"zlpEasy.dll", inBin("zlpEasy.dll"), true, false},
      {"sub/GraphonStorlet.dll", inBin("sub/GraphonStorlet.dll"), false, true},
      {"ZLPEASY.DLL", namesIgnoreCase ? inBin("ZLPEASY.DLL") : "", false, false},
      {"missing.dll", "", false, false},
      {absolute.c_str(), absolute, true, false},
  };
  for (const Case& c : cases) {
    iSourceType* record = StoreType(std::string("[T]\nPlugIn=") + c.plugIn + "\n", u"T");
    EXPECT_EQ(N(record->GetPlugInPath()), c.path) << c.plugIn;
    // The file name is matched by its exact spelling: "ZLPEASY.DLL" is not taken as the easy
    // plug-in even where the system finds the file under that name.
    EXPECT_EQ(record->IsEasyPlugin(), c.easy) << c.plugIn;
    EXPECT_EQ(record->IsGraphonPlugin(), c.graphon) << c.plugIn;
    EXPECT_EQ(N(record->GetPlugIn()), c.plugIn);
    record->Release();
  }
}

TEST_F(RecordTest, GuiComponentFileAsStoredOrBelowTheBinPath) {
  WriteFile("bin/gui.ocx", "");
  WriteFile("direct.ocx", "");
  struct Case {
    std::string ocx;
    std::string resolved;
  };
  // direct.ocx lies outside the bin folder and is found through its full path, while gui.ocx is
  // found below bin. Unlike an absolute plug-in path, a name that leads to no file gives an empty
  // text.
  const Case cases[] = {
      {"", ""},
      {Path("direct.ocx"), Path("direct.ocx")},
      {"gui.ocx", Path("bin/gui.ocx")},
      {"missing.ocx", ""},
  };
  for (const Case& c : cases) {
    iSourceType* record = StoreType("[T]\nocx=" + c.ocx + "\n", u"T");
    EXPECT_EQ(N(record->GetGuiComponentFile()), c.resolved) << c.ocx;
    record->Release();
  }
}

TEST_F(RecordTest, RenameTypeAnswersItsCodes) {
  const std::string types = "[CSV]\ntype=CSV\nPlugIn=csv.dll\n[Full]\ntype=Full\nPlugIn=full.dll\n";
  iSourceType* record = StoreType(types, u"CSV");
  struct Case {
    const char16_t* name;
    PlgCfg::RenameResult result;
  };
  // An empty name, a dot and a backslash are invalid. The record's own name in another case is
  // accepted. "Excel" and "rm8x" are taken although the file has no such sections. "FULL" collides
  // with [Full], which has a plug-in and so is complete; an incomplete section would give way, as
  // a later test shows.
  const Case cases[] = {{u"", PlgCfg::RenameNameInvalid},     {u"a.b", PlgCfg::RenameNameInvalid},
                        {u"a\\b", PlgCfg::RenameNameInvalid}, {u"csv", PlgCfg::RenameDone},
                        {u"Excel", PlgCfg::RenameNameTaken},  {u"rm8x", PlgCfg::RenameNameTaken},
                        {u"FULL", PlgCfg::RenameNameTaken}};
  for (const Case& c : cases) {
    EXPECT_EQ(record->RenameType(c.name), c.result) << N(c.name);
  }
  // Even the accepted "csv" changes nothing: the section keeps its spelling, and its type key is
  // already there.
  EXPECT_EQ(ReadFile("types.ini"), types);
  record->Release();
}

TEST_F(RecordTest, RenameTypeToItsOwnNameWritesAMissingTypeKey) {
  iSourceType* record = StoreType("[CSV]\nPlugIn=csv.dll\n", u"CSV");
  EXPECT_EQ(N(record->GetTypeName()), "");
  // The name is given as "csv", but the key added must read "CSV", as the section is spelled.
  ASSERT_EQ(record->RenameType(u"csv"), PlgCfg::RenameDone);
  EXPECT_EQ(N(record->GetTypeName()), "CSV") << "the key follows the section's spelling";
  EXPECT_EQ(ReadFile("types.ini"), "[CSV]\nPlugIn=csv.dll\ntype=CSV\n");
  record->Release();
  // Without its section there is nothing to repair, and no bare section is written.
  record = StoreType("[CSV]\nPlugIn=csv.dll\n", u"CSV");
  // The section disappears while the record is still open, so the rename below finds nothing to
  // repair and still answers that it is done.
  WriteFile("types.ini", "[SQL]\ntype=SQL\n");
  EXPECT_EQ(record->RenameType(u"CSV"), PlgCfg::RenameDone);
  EXPECT_EQ(ReadFile("types.ini"), "[SQL]\ntype=SQL\n");
  record->Release();
}

TEST_F(RecordTest, RenameTypeMovesItsSources) {
  // Source c spells its type in lower case and must move along with a, while b belongs to SQL and
  // must stay.
  WriteFile("stores.ini", "[a]\nType=CSV\n[b]\nType=SQL\n[c]\nType=csv\n");
  iSourceType* record = StoreType(
      "[CSV]\ntype=CSV\nPlugIn=csv.dll\nalias=comma\n[Table]\ntype=Table\n[SQL]\ntype=SQL\nPlugIn="
      "sql.dll\n",
      u"CSV");
  // "Table" is incomplete (no PlugIn): it makes room for the renamed store type.
  ASSERT_EQ(record->RenameType(u"Table"), PlgCfg::RenameDone);
  EXPECT_EQ(N(record->GetTypeName()), "Table");
  EXPECT_EQ(N(record->GetAlias()), "comma");
  // The old [Table] is gone, and the renamed section stands where [CSV] stood. Its type key
  // carries the new name; plug-in and alias are unchanged.
  EXPECT_EQ(ReadFile("types.ini"),
            "[Table]\ntype=Table\nPlugIn=csv.dll\nalias=comma\n[SQL]\ntype=SQL\nPlugIn=sql.dll\n");
  for (const auto& [source, type] :
       {std::pair{u"a", "Table"}, std::pair{u"b", "SQL"}, std::pair{u"c", "Table"}}) {
    EXPECT_EQ(N(Key(source, u"Type", "stores.ini")), type) << N(source);
  }
  record->Release();
}

TEST_F(RecordTest, RenameSourceKeepsOtherSourcesIntact) {
  const std::string stores =
      "[One]\nType=CSV\nName=One\nParams=1\n[Two]\nType=CSV\nName=Two\nParams=2\n";
  WriteFile("types.ini", "[CSV]\n");
  WriteFile("stores.ini", stores);
  Manager();
  iSource* record = manager_->OpenSource(u"One");
  ASSERT_NE(record, nullptr);
  // The source's own name in the same spelling counts as taken, whereas RenameType accepts a store
  // type's own name.
  for (const auto& [name, result] :
       {std::pair{u"", PlgCfg::RenameNameInvalid}, std::pair{u"Two", PlgCfg::RenameNameTaken},
        std::pair{u"TWO", PlgCfg::RenameNameTaken}, std::pair{u"One", PlgCfg::RenameNameTaken}}) {
    EXPECT_EQ(record->RenameSource(name), result) << N(name);
  }
  EXPECT_EQ(ReadFile("stores.ini"), stores);

  // A change of case alone is a real rename and is allowed. The next rename starts from "ONE", so
  // it works just if the record has followed its section to the new name.
  ASSERT_EQ(record->RenameSource(u"ONE"), PlgCfg::RenameDone);
  ASSERT_EQ(record->RenameSource(u"Three"), PlgCfg::RenameDone);
  EXPECT_EQ(N(record->GetName()), "Three");
  EXPECT_EQ(N(record->GetParams()), "1");
  // The section keeps its place, and its Name key follows the rename; Type and Params are
  // untouched.
  EXPECT_EQ(ReadFile("stores.ini"),
            "[Three]\nType=CSV\nName=Three\nParams=1\n[Two]\nType=CSV\nName=Two\nParams=2\n");
  record->Release();
}

TEST_F(RecordTest, SourceKeepsTheStoreTypeItWasOpenedWith) {
  WriteFile("types.ini", "[CSV]\nalias=comma\n[SQL]\nalias=query\n");
  WriteFile("stores.ini", "[s]\nType=CSV\nParams=p\n");
  Manager();
  iSource* record = manager_->OpenSource(u"s");
  ASSERT_NE(record, nullptr);
  // The new type goes to stores.ini, but the open record stays bound to CSV: its type test and its
  // alias still answer for the old one. Its own keys, such as Params, are still written to the
  // source's section.
  EXPECT_TRUE(record->SetType(u"SQL"));
  EXPECT_TRUE(record->IsOfType(u"csv"));
  EXPECT_FALSE(record->IsOfType(u"SQL"));
  EXPECT_EQ(N(record->GetAlias()), "comma");
  EXPECT_EQ(N(Key(u"s", u"Type", "stores.ini")), "SQL");
  EXPECT_TRUE(record->SetParams(u"q"));
  EXPECT_EQ(N(Key(u"s", u"Params", "stores.ini")), "q");
  record->Release();
}

TEST_F(RecordTest, ReferenceCountStartsAtOne) {
  iSourceType* record = StoreType("[CSV]\n", u"CSV");
  // Opening hands the caller one reference, so AddRef gives 2 and two releases are needed. The
  // record is not used after the count reaches 0.
  EXPECT_EQ(record->AddRef(), 2u);
  EXPECT_EQ(record->Release(), 1u);
  EXPECT_EQ(record->Release(), 0u);
}

TEST_F(RecordTest, TextKeysRoundTrip) {
  iSourceType* record = StoreType("[CSV]\n", u"CSV");
  struct Case {
    PlgCfg::WriteResult (iSourceType::*write)(const StringBase&);
    StringBase (iSourceType::*read)();
    const char16_t* key;
  };
  // The last entry has no key because its reader answers a resolved file path and not the stored
  // text. The loop therefore just writes it, and the stored text is checked after the loop.
  const Case cases[] = {
      {&iSourceType::SetAlias, &iSourceType::GetAlias, u"alias"},
      {&iSourceType::SetVersion, &iSourceType::GetVersion, u"version"},
      {&iSourceType::SetEasyPluginParam, &iSourceType::GetEasyPluginParam, u"EasyPluginParam"},
      {&iSourceType::SetProgId, &iSourceType::GetProgId, u"ProgId"},
      {&iSourceType::SetClsidText, &iSourceType::GetClsidText, u"clsid"},
      {&iSourceType::SetHelpIdText, &iSourceType::GetHelpIdText, u"HelpId"},
      {&iSourceType::SetHelpFile, &iSourceType::GetHelpFile, u"HelpFile"},
      {&iSourceType::SetPlugIn, &iSourceType::GetPlugIn, u"PlugIn"},
      {&iSourceType::SetDescription, &iSourceType::GetDescription, u"Description"},
      {&iSourceType::SetDefaultCfg, &iSourceType::GetDefaultCfg, u"DefaultCfg"},
      {&iSourceType::SetIcon, &iSourceType::GetIcon, u"Icon"},
      {&iSourceType::SetGuiComponentFile, &iSourceType::GetGuiComponentFile, nullptr},
  };
  for (const Case& c : cases) {
    // The value contains the key's own name, so it differs from entry to entry and a setter
    // writing to a neighbour's key would be noticed.
    const StringBase value = W("value of " + (c.key ? N(c.key) : std::string("ocx")));
    EXPECT_EQ((record->*c.write)(value), PlgCfg::WriteDone);
    if (c.key != nullptr) {
      EXPECT_EQ(N(Key(u"CSV", c.key)), N(value));
      EXPECT_EQ(N((record->*c.read)()), N(value));
    }
  }
  // Two different texts show that the flag selects between two separate filters.
  record->SetFileFilter(u"sys", false);
  record->SetFileFilter(u"usr", true);
  record->SetDefaultFileFilter(u"*.csv");
  EXPECT_EQ(N(record->GetFileFilter(false)), "sys");
  EXPECT_EQ(N(record->GetFileFilter(true)), "usr");
  EXPECT_EQ(N(record->GetDefaultFileFilter()), "*.csv");
  EXPECT_EQ(N(Key(u"CSV", u"ocx")), "value of ocx");
  // A write that cannot be done fails: a line break would change the file's structure.
  EXPECT_EQ(record->SetAlias(u"two\nlines"), PlgCfg::WriteFailed);
  record->Release();
}

TEST_F(RecordTest, VersionIsDerivedFromThePlugInModule) {
  WriteModule("bin/tenfive.dll", {}, "10.5.0");
  WriteModule("bin/plain.dll", {}, "7");
  WriteModule("bin/none.dll", {});
  struct Case {
    const char* lines;
    const char* version;
  };
  // The section is called T throughout, so the type key decides and not the section name. For CSV,
  // in either case, a module version of 10.5.0 is answered as 1.5.0, while "Mine" gets it as it
  // is. A stored version wins over the module's.
  const Case cases[] = {
      {"type=CSV\nPlugIn=tenfive.dll", "1.5.0"},
      {"type=csv\nPlugIn=tenfive.dll", "1.5.0"},
      {"type=Mine\nPlugIn=tenfive.dll", "10.5.0"},
      {"type=CSV\nPlugIn=plain.dll", "7"},
      {"type=CSV\nPlugIn=none.dll", ""},
      {"type=CSV\nPlugIn=missing.dll", ""},
      {"type=CSV\nPlugIn=tenfive.dll\nversion=3.3", "3.3"},
  };
  for (const Case& c : cases) {
    iSourceType* record = StoreType(std::string("[T]\n") + c.lines + "\n", u"T");
    EXPECT_EQ(N(record->GetVersion()), c.version) << c.lines;
    // This has to follow GetVersion, which writes the key. The raw search proves that the key is
    // written even when the version is empty, which the comparison of values below could not tell
    // from a missing key.
    EXPECT_TRUE(HasKey(u"T", u"version")) << c.lines;
    EXPECT_EQ(N(Key(u"T", u"version")), c.version) << c.lines;
    record->Release();
  }
}

TEST_F(RecordTest, ClassIdentifierFromClsidOrProgId) {
  SetRegistry(
      "[HKEY_CLASSES_ROOT\\My.Gui\\CLSID]\r\n@=\"{00112233-4455-6677-8899-AABBCCDDEEFF}\"\r\n");
  const GUID registered{
      0x00112233u, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
  struct Case {
    const char* lines;
    GUID expected;
  };
  // A clsid key takes precedence, even an unreadable one: "not a class" gives the zero GUID
  // although the ProgId beside it is registered. An unknown ProgId and a section with neither key
  // give the zero GUID as well.
  const Case cases[] = {
      {"ProgId=My.Gui", registered},
      {"ProgId=Unknown.Gui", GUID{}},
      {"", GUID{}},
      {"clsid={00112233-4455-6677-8899-aabbccddeeff}\nProgId=Unknown.Gui", registered},
      {"clsid=not a class\nProgId=My.Gui", GUID{}},
  };
  for (const Case& c : cases) {
    iSourceType* record = StoreType(std::string("[T]\n") + c.lines + "\n", u"T");
    EXPECT_TRUE(record->GetClsid() == c.expected) << c.lines;
    record->Release();
  }
  iSourceType* record = StoreType("[T]\n", u"T");
  // The bytes of the last field run from 01 to 08, so the expected text also fixes their order:
  // 0102 before the last dash and 030405060708 after it.
  const GUID written{0x12345678u, 0x9ABC, 0xDEF0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
  record->SetClsid(written);
  EXPECT_EQ(N(record->GetClsidText()), "{12345678-9ABC-DEF0-0102-030405060708}");
  EXPECT_TRUE(record->GetClsid() == written);
  record->Release();
}

// Gives the records a temporary folder inside the test's own one, so copies taken out of modules
// can be counted without meeting files of other programs.
class ExtractedFilesTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    // The folder has to exist before records use it; pointing them at a missing one is how a later
    // test makes copying fail.
    std::filesystem::create_directories(dir_ / "tmp");
    env_.SetTempFolder(Path("tmp"));
  }
  // The files in the user's folder for the library's temporary files below the temporary folder.
  size_t TempFiles() const {
    const std::filesystem::path folder = zol::platform::UserTempFolder((dir_ / "tmp").string());
    // The user's folder may not be there yet, and iterating over a missing folder would throw, so
    // that counts as no files.
    if (!std::filesystem::exists(folder)) return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
  }
};

TEST_F(ExtractedFilesTest, IconBytesComeFromAFileOrAModule) {
  WriteFile("bin/plain.ico", "ICON-BYTES");
  WriteModule("bin/icons.dll", {mkpe::Resource{u"ICO", 0, 2, 0, "MODULE-ICON"}});
  iSourceType* record = StoreType("[T]\nIcon=plain.ico\n", u"T");
  // Both outputs start with values that a missing icon must change, to 0 and false, so an output
  // left untouched would be seen.
  uint32_t size = 99;
  bool notExtracted = true;
  const uint8_t* bytes = record->GetIconData(size, notExtracted);
  ASSERT_NE(bytes, nullptr);
  // The text is built from the pointer and the reported size, which checks both at once and needs
  // no terminating zero in the data.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "ICON-BYTES");

  // A new icon replaces the loaded bytes; the copy taken out of the module does not stay behind.
  ASSERT_EQ(record->SetIcon(W("\"" + Path("bin/icons.dll") + "\" ICO 2")), PlgCfg::WriteDone);
  // The pointer is fetched again after the icon changes; the earlier one is not used past this
  // point.
  bytes = record->GetIconData(size, notExtracted);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "MODULE-ICON");
  EXPECT_EQ(TempFiles(), 0u);

  // A file that does not exist is reported apart from a failed copy: null, size 0 and notExtracted
  // false.
  ASSERT_EQ(record->SetIcon(u"missing.ico"), PlgCfg::WriteDone);
  EXPECT_EQ(record->GetIconData(size, notExtracted), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(notExtracted);
  // Once the file is there the next call finds it.
  WriteFile("bin/missing.ico", "LATE");
  bytes = record->GetIconData(size, notExtracted);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 4u);
  record->Release();
}

TEST_F(ExtractedFilesTest, DefaultConfigurationIsCopiedOutOncePerRecord) {
  WriteModule("bin/cfg.dll", {mkpe::Resource{u"STP", 0, 3, 0, "CONFIG"}});
  WriteFile("bin/direct.stp", "DIRECT");
  iSourceType* record = StoreType("[T]\nDefaultCfg=\"cfg.dll\" STP 3\n", u"T");
  // Opening the record copies nothing; the copy is made when the file is first asked for.
  EXPECT_FALSE(record->HasExtractedFile());
  const StringBase first = record->GetDefaultCfgFile();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(record->HasExtractedFile());
  EXPECT_EQ(TempFiles(), 1u);
  EXPECT_EQ(std::filesystem::path(N(first)).parent_path(),
            std::filesystem::path(zol::platform::UserTempFolder((dir_ / "tmp").string())));
  // Later calls answer the same copy, even after the key changed.
  ASSERT_EQ(record->SetDefaultCfg(u"direct.stp"), PlgCfg::WriteDone);
  EXPECT_EQ(N(record->GetDefaultCfgFile()), N(first));
  EXPECT_EQ(TempFiles(), 1u);
  record->Release();
  // The last release removes the copy, so the path answered before must not be used once the
  // record is gone.
  EXPECT_EQ(TempFiles(), 0u);

  // A file of the wanted kind is answered directly and nothing is held.
  record = manager_->OpenStoreType(u"T");
  ASSERT_NE(record, nullptr);
  // The new record holds no copy, so it follows the changed key and answers the path below the bin
  // folder.
  EXPECT_EQ(N(record->GetDefaultCfgFile()), N(PlgCfg::JoinPath(WPath("bin/"), W("direct.stp"))));
  EXPECT_FALSE(record->HasExtractedFile());
  record->Release();
}

// A reference holding a NUL character names no file, although the system would find the part
// before the NUL (here the bin folder itself).
TEST_F(ExtractedFilesTest, ReferenceWithANulCharacterNamesNoFile) {
  WriteFile("bin/c.stp", "CFG");
  WriteFile("bin/i.ico", "ICON");
  // The array's size keeps the text behind the first NUL; built from a plain pointer, the string
  // would end at the opening quote of DefaultCfg.
  constexpr char kTypes[] = "[T]\nDefaultCfg=\"\0c.stp\"\nIcon=\0i.ico\n";
  iSourceType* record = StoreType(std::string(kTypes, sizeof kTypes - 1), u"T");
  // Confirms first that the NUL got through the file into the record; otherwise the empty answers
  // below could have another cause. The length 6 is the NUL and the five characters of "c.stp".
  ASSERT_EQ(N(record->GetDefaultCfg()), std::string("\0c.stp", 6));
  EXPECT_EQ(N(record->GetDefaultCfgFile()), "");
  uint32_t size = 99;
  bool notExtracted = true;
  EXPECT_EQ(record->GetIconData(size, notExtracted), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(notExtracted);
  record->Release();
}

// An icon in a module that the temporary folder does not let out is reported as such, and loaded
// once the folder takes it.
TEST_F(ExtractedFilesTest, IconThatCannotBeCopiedOutIsReported) {
  WriteModule("bin/icons.dll", {mkpe::Resource{u"ICO", 0, 2, 0, "MODULE-ICON"}});
  iSourceType* record = StoreType("[T]\nIcon=\"icons.dll\" ICO 2\n", u"T");
  // The icon resource itself is present, so the copy is the one step that can fail. The flag
  // starts as false here because true is expected.
  env_.SetTempFolder(Path("missing"));
  uint32_t size = 99;
  bool notExtracted = false;
  EXPECT_EQ(record->GetIconData(size, notExtracted), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(notExtracted);
  env_.SetTempFolder(Path("tmp"));
  // The same record tries again after the folder is changed, so the failed attempt is not kept as
  // its answer.
  const uint8_t* bytes = record->GetIconData(size, notExtracted);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "MODULE-ICON");
  EXPECT_FALSE(notExtracted);
  record->Release();
}

}  // namespace
}  // namespace sources_test
