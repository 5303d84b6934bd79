// Store types through the exports: listing, keys, refreshes, every attribute, creation and
// deletion, on store-types and stores files each test writes itself.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>  // geteuid
#endif

#include "e2e_fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

using zolhost::kFileFilter;
using zolhost::kStoreDefinition;
using zolhost::kStoreType;

// A path as the system under test names it: a Windows build run under Wine takes the build's
// folder in its own form (a drive and backslashes), which the library reads as absolute.
std::string SystemPath(const char* path) {
#ifdef _WIN32
  // canonical() needs the path to exist and throws otherwise. Since kModule is built from it
  // during static initialization, a Windows run without the module stops before the first test
  // starts.
  return std::filesystem::canonical(path).string();
#else
  return path;
#endif
}

// This string goes into the sections and is also compared with what the library reads back, so
// both sides have to use the one spelling that SystemPath returns.
const std::string kModule = SystemPath(ZOL_PLUGIN_MODULE);
// An absolute path of a file that does not exist.
#ifdef _WIN32
const std::string kNowhere = "C:\\nowhere\\plugin.dll";
#else
// Being absolute, it reads back through "filepath" exactly as written although nothing exists
// there, whereas the bare name "plugin.dll" in the same table reads back empty.
const std::string kNowhere = "/nowhere/plugin.dll";
#endif

// A store-type section whose plug-in is the test module.
std::string StoreType(const std::string& name, const std::string& lines = {}) {
  return StoreTypeSection(name, kModule, lines);
}

// "<store_type>{8-4-4-4-12 upper-case hexadecimal digits}</store_type>".
bool IsGuidKey(std::u16string_view key) {
  // The opening part has 13 characters and the closing part 14, so with the 36 of the GUID a valid
  // key is exactly 63 characters long.
  constexpr std::u16string_view open = u"<store_type>{", close = u"}</store_type>";
  // The length is compared first. It keeps the opening and closing parts from overlapping and
  // guarantees that the substr below yields the full 36 characters.
  if (key.size() != open.size() + 36 + close.size() || !key.starts_with(open) ||
      !key.ends_with(close))
    return false;
  const std::u16string_view guid = key.substr(open.size(), 36);
  for (std::size_t i = 0; i < guid.size(); ++i) {
    const char16_t c = guid[i];
    // These indexes end the groups of 8, 4, 4 and 4: digits 0-7, a hyphen at 8, digits 9-12, a
    // hyphen at 13, and so on, which leaves 24-35 for the last 12 digits.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // A hyphen position accepts nothing but a hyphen, and every other position accepts 0-9 or A-F.
    // Lower-case digits fail, so a key that changed its letter case would be noticed.
    if (hyphen ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

// The copies of `bytes` that the user's folder for the library's temporary files holds under the
// names of extracted resources ("VXA..."): the library takes that folder from the process's
// temporary folder, which a test leaves alone.
std::set<std::filesystem::path> ExtractedCopiesOf(const std::string& bytes) {
  // The error_code overloads turn a missing or unreadable folder into an empty set. That is the
  // normal state before the library has extracted anything, so it must not fail a test.
  std::set<std::filesystem::path> copies;
  std::error_code error;
#ifdef _WIN32
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(error) / "zolConfiguration";
#else
  // TMPDIR counts only when it is set and names a directory; otherwise the folder lies under /tmp.
  // The user id in the folder name keeps the copies of different users apart. The path has to
  // match the library's own choice, or the leftover check would look in the wrong place and pass
  // without proof.
  const char* tmpdir = std::getenv("TMPDIR");
  const std::filesystem::path folder =
      std::filesystem::path(
          tmpdir != nullptr && std::filesystem::is_directory(tmpdir, error) ? tmpdir : "/tmp") /
      ("zolConfiguration-" + std::to_string(::geteuid()));
#endif
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // The name and file type are tested before the contents, so unrelated files are not read.
    // Comparing the bytes keeps extracted copies of other resources out of the result.
    if (entry.path().filename().string().rfind("VXA", 0) == 0 && entry.is_regular_file(error) &&
        ReadBytes(entry.path().string()) == bytes) {
      copies.insert(entry.path());
    }
  }
  return copies;
}

// The copies of `bytes` made since `before` that stay. Tests running beside this one copy the same
// resource out for a moment; a copy this process failed to delete stays for good, so whatever is
// still new after a few looks is a leftover.
std::set<std::filesystem::path> LeftoverCopiesOf(const std::string& bytes,
                                                 const std::set<std::filesystem::path>& before) {
  std::set<std::filesystem::path> added;
  // Up to 50 looks with 20 ms between them give passing copies about one second to vanish. A run
  // without leftovers returns at the first look that finds nothing new.
  for (int look = 0; look < 50; ++look) {
    // Each look starts from nothing, so the result is what the last look saw and not the sum of
    // all looks. A copy that was deleted in between is therefore not reported.
    added.clear();
    for (const auto& copy : ExtractedCopiesOf(bytes)) {
      if (before.count(copy) == 0) added.insert(copy);
    }
    if (added.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return added;
}

// Shared helpers for the tests below. The tests write their files first, then call Start, and then
// work through handles. After that they compare what the exports answer with what the files hold.
class StoreTypes : public ExportsTest {
 protected:
  std::vector<std::u16string> TypeNames() { return TextsOf(List(kStoreType), u"name"); }
  // What an attribute reads, shown as text: strings as they are, a 32-bit number in decimal.
  std::string Shown(Handle* handle, std::u16string_view attribute) {
    Query query(attribute);
    const int32_t status = Get(handle, query);
    // A failed read becomes text as well, so a comparison with the expected value fails and its
    // message shows the status.
    if (status != kUntouched) return "<status " + std::to_string(status) + ">";
    int32_t number = 0;
    // The type is checked before the number is taken. Anything else goes on to the string branch,
    // which is how the one helper serves "helpid" as text and "refcount" as a number.
    if (query.request.values().values.type == DataCache::DT_LONG && query.request.first(number))
      return std::to_string(number);
    const auto texts = query.request.strings();
    // Exactly one string is shown as it is; any other count is shown in brackets. A single empty
    // string gives "" while no value at all gives "<0>", so a row that expects "" also proves that
    // one value came back.
    return texts.size() == 1 ? Utf8(texts.front()) : "<" + std::to_string(texts.size()) + ">";
  }
};

// The handles and keys taken from the first listing are the reference for the whole test: they
// have to survive two refreshes, a rename and one more refresh. The file holds four sections, but
// three types are expected because DAT is left out.
TEST_F(StoreTypes, ListedWithGuidKeysKeptAcrossRefreshesAndRename) {
  WriteTypes(StoreType("Alpha") + StoreType("Beta") + StoreType("Gamma") + StoreType("DAT"));
  WriteStores(Source("S1", "Alpha"));
  Start();

  // DAT is shown only to newer hosts.
  EXPECT_EQ(Count(kStoreType), 3);
  EXPECT_THAT(TypeNames(), UnorderedElementsAre(u"Alpha", u"Beta", u"Gamma"));
  Handle* manager = Keep(ManagerHandle());
  EXPECT_EQ(ReadHandles(manager, u"storetypes").size(), 3u);
  EXPECT_EQ(CountValues(manager, u"storetypes"), 3);

  const std::vector<Handle*> types = List(kStoreType);
  std::vector<std::u16string> keys;
  for (Handle* type : types) {
    keys.push_back(Key(type));
    EXPECT_TRUE(IsGuidKey(keys.back())) << Utf8(keys.back());
    EXPECT_TRUE(ReadHandles(type, u"manager").front()->IsEqual(manager));
  }
  // A set drops duplicates, so equal sizes prove that no two store types share a key.
  EXPECT_EQ(std::set<std::u16string>(keys.begin(), keys.end()).size(), keys.size());

  // types[i] and keys[i] belong together by position. Each pair is checked in both directions: the
  // old handle still gives its key, and looking up the key finds the same instance. The ASSERT
  // leaves only this lambda, not the test.
  const auto expectKeysKept = [&] {
    for (std::size_t i = 0; i < types.size(); ++i) {
      EXPECT_TRUE(Valid(types[i]));
      EXPECT_EQ(Key(types[i]), keys[i]);
      Handle* found = ByKey(keys[i]);
      ASSERT_NE(found, nullptr);
      EXPECT_TRUE(found->IsEqual(types[i]));
    }
  };
  Refresh();
  Refresh();
  expectKeysKept();

  Handle* alpha = Type(u"Alpha");
  ASSERT_EQ(Write(alpha, u"name", {u"Omega"}), kUntouched);
  EXPECT_EQ(Text(alpha, u"name"), u"Omega");
  // The order matters here: the section is renamed where it stands, in front of Beta, and is not
  // removed and appended. DAT is still in the file although it is not listed.
  EXPECT_THAT(Types().sections(), ElementsAre("Omega", "Beta", "Gamma", "DAT"));
  EXPECT_EQ(Types().value("Omega", "type"), "Omega");
  EXPECT_EQ(Stores().value("S1", "Type"), "Omega") << "its sources follow the rename";
  const std::vector<Handle*> owner = ReadHandles(Named(kStoreDefinition, u"S1"), u"storetype");
  ASSERT_EQ(owner.size(), 1u);
  EXPECT_TRUE(owner.front()->IsEqual(alpha));
  Refresh();
  expectKeysKept();
  EXPECT_EQ(Count(kStoreType), 3);

  // A name that is taken, or not a name, is refused and changes nothing.
  const std::string before = ReadBytes(TypesFile());
  // In turn: the name of another section, a reserved name, a name with a dot, an empty name, and a
  // name with blanks around it. All report the same status, and the byte comparison after the loop
  // covers all five.
  for (std::u16string_view refused : {u"Beta", u"Excel", u"a.b", u"", u" Delta "})
    EXPECT_EQ(Write(alpha, u"name", {refused}), DataCache::ErrInvalidState) << Utf8(refused);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
}

// One refresh has to handle three cases at once: Alpha stays with its handle and key, Beta
// disappears together with its file filter, and Gamma is new.
TEST_F(StoreTypes, RefreshFollowsStoreTypesAddedAndRemovedByOthers) {
  WriteTypes(StoreType("Alpha") + StoreType("Beta", "FileFilter=Beta files|*.bet|\n"));
  WriteStores(Source("S1", "Beta"));
  Start();
  Handle* alpha = Type(u"Alpha");
  Handle* beta = Type(u"Beta");
  const std::u16string alphaKey = Key(alpha);
  // The filters are read while Beta still exists. Their handle is needed later to show that
  // removing the store type invalidates what hangs below it too.
  const std::vector<Handle*> betaFilters = ReadHandles(beta, u"filefilters");
  ASSERT_EQ(betaFilters.size(), 1u);
  ASSERT_EQ(ReadHandles(beta, u"storedefinitions").size(), 1u);

  WriteTypes(StoreType("Alpha") + StoreType("Gamma"));
  Refresh();

  EXPECT_THAT(TypeNames(), UnorderedElementsAre(u"Alpha", u"Gamma"));
  EXPECT_TRUE(Valid(alpha));
  EXPECT_EQ(Key(alpha), alphaKey);
  {
    SCOPED_TRACE("removed store type");
    ExpectEveryHandleOperationReports(beta, DataCache::ErrInvalidInstance);
  }
  {
    SCOPED_TRACE("file filter of the removed store type");
    ExpectEveryHandleOperationReports(betaFilters.front(), DataCache::ErrInvalidInstance);
  }
  EXPECT_EQ(Stores().value("S1", "Type"), "Beta") << "a refresh writes no file";
  // S1 still names the vanished type and stays listed as a store definition: a refresh that loses
  // a store type does not drop its sources.
  EXPECT_EQ(Count(kStoreDefinition), 1);
}

// The section every row of the attribute table starts from.
std::string FullSection() {
  // The table test looks for these keys by exact spelling at the start of a line, so changing a
  // name or its letter case here makes a row append a second line instead of replacing the first.
  // EasyPluginParam is absent on purpose of that lookup: its row takes the append branch.
  return StoreType("Full", "DefaultCfg=\"" + kModule +
                               "\" STPFILE 3\n"
                               "alias=Full alias\n"
                               "version=1.2\n"
                               "ProgId=Zol.Gui.1\n"
                               "clsid={00000000-0000-0000-0000-000000000001}\n"
                               "ocx=" +
                               kModule +
                               "\n"
                               "HelpFile=help.chm\n"
                               "HelpId=42\n"
                               "Icon=tiny.ico\n"
                               "Caching=NO\n"
                               "ReadOnly=NO\n"
                               "DefaultFilterCase=CASEINSENSITIVE\n"
                               "System=NO\n"
                               "RefCount=3\n"
                               "Description=Old description\n"
                               "ModelType=Dynamic\n"
                               "Protected=NO\n"
                               "EditMode=NO\n");
}

// Each row rewrites the section, reads the attribute, writes it, checks the file and reads again.
// The handle is taken once and no refresh is made between rows, so the test also relies on reads
// following the file as it is now.
TEST_F(StoreTypes, EveryAttributeReadsAndWritesItsKey) {
  struct Case {
    std::u16string_view attribute;
    std::string key;                    // the key the attribute lives in; empty: none
    std::optional<std::string> stored;  // the key's value before the write (nullopt: no line)
    std::string reads;
    std::optional<std::u16string_view> written;  // nullopt: a request holding no value
    std::optional<std::string> storedAfter;      // nullopt: the file stays as it was
    std::string readsAfter;
  };
  const std::u16string nowhere = Utf16(kNowhere);
  // Several rows show rules that are easy to miss. "exportsupported" is the inverse of ReadOnly,
  // so NO reads "1" and writing "0" stores YES. A missing Caching line reads "1". Writing "yes" to
  // "caching" stores NO, since the text is not "1". "importsupported" and "type" accept a write
  // and change nothing. A request without a value sets "protected" to NO.
  const Case cases[] = {
      {u"description", "Description", "Old description", "Old description", u"New text", "New text",
       "New text"},
      {u"alias", "alias", "Full alias", "Full alias", u"Other alias", "Other alias", "Other alias"},
      {u"version", "version", "1.2", "1.2", u"3.4", "3.4", "3.4"},
      {u"easypluginparam", "EasyPluginParam", "param text", "param text", u"other", "other",
       "other"},
      // Without a parameterization "undefined" stays what it says.
      {u"model", "ModelType", "Dynamic", "Dynamic", u"dynamic", "undefined", "undefined"},
      {u"importsupported", "", {}, "1", u"0", {}, "1"},
      {u"exportsupported", "ReadOnly", "NO", "1", u"0", "YES", "0"},
      {u"ExportSupported", "ReadOnly", "YES", "0", u"1", "NO", "1"},
      {u"filepath", "PlugIn", kModule, kModule, nowhere, kNowhere, kNowhere},
      {u"filepath", "PlugIn", kModule, kModule, u"plugin.dll", "plugin.dll", ""},
      {u"helpfile", "HelpFile", "help.chm", "help.chm", u"other.chm", "other.chm", "other.chm"},
      {u"helpid", "HelpId", "42", "42", u"17", "17", "17"},
      {u"defaultconfiguration", "DefaultCfg", "\"" + kModule + "\" STPFILE 3",
       "\"" + kModule + "\" STPFILE 3", u"other.stp", "other.stp", "other.stp"},
      {u"caching", "Caching", "NO", "0", u"1", "YES", "1"},
      {u"caching", "Caching", std::nullopt, "1", u"yes", "NO", "0"},
      {u"filtercasesensitive", "DefaultFilterCase", "CASEINSENSITIVE", "0", u"1", "CASESENSITIVE",
       "1"},
      {u"guifilepath", "ocx", kModule, kModule, u"gui.ocx", "gui.ocx", ""},
      {u"guiprogid", "ProgId", "Zol.Gui.1", "Zol.Gui.1", u"Zol.Gui.2", "Zol.Gui.2", "Zol.Gui.2"},
      {u"guiclsid", "clsid", "{00000000-0000-0000-0000-000000000001}",
       "{00000000-0000-0000-0000-000000000001}", u"{00000000-0000-0000-0000-000000000002}",
       "{00000000-0000-0000-0000-000000000002}", "{00000000-0000-0000-0000-000000000002}"},
      {u"system", "System", "NO", "0", u"1", "YES", "1"},
      {u"model", "ModelType", "Dynamic", "Dynamic", u"PQM_1_0", "PQM_1_0", "PQM_1_0"},
      {u"iconfile", "Icon", "tiny.ico", "tiny.ico", u"other.ico", "other.ico", "other.ico"},
      {u"protected", "Protected", "NO", "0", u"1", "YES", "1"},
      {u"protected", "Protected", "YES", "1", std::nullopt, "NO", "0"},
      {u"editmode", "EditMode", "NO", "0", u"1", "YES", "1"},
      {u"type", "", {}, "C++", u"VBS", {}, "C++"},
  };
  WriteTypes(FullSection());
  WriteStores("");
  Start();
  Handle* full = Type(u"Full");
  ASSERT_NE(full, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.attribute) + " written " +
                 (c.written ? Utf8(*c.written) : std::string("without value")));
    std::string section = FullSection();
    if (!c.key.empty()) {
      // Replace the key's line (or add it), or drop it when the row starts without one.
      const std::string line = "\n" + c.key + "=";
      const std::size_t at = section.find(line);
      if (at == std::string::npos) {
        // A key that the section lacks can only be added, so such a row must say what to store.
        // Without this check the dereference below would have no value to read.
        ASSERT_TRUE(c.stored.has_value());
        section += c.key + "=" + *c.stored + "\n";
      } else {
        // `at` is the position of the line break before the key, so the search starts one
        // character later; from `at` itself it would find that same break and replace nothing.
        const std::size_t end = section.find('\n', at + 1);
        // The range runs from the break before the line up to the break after it. With a value,
        // `line` brings the first break back. Without one the whole line goes:
        // "\nCaching=NO\nReadOnly=NO" becomes "\nReadOnly=NO", with no blank line left behind.
        section.replace(at, end - at, c.stored ? line + *c.stored : std::string());
      }
    }
    WriteTypes(section);
    const auto keysBefore = Types().keys("Full");
    const std::string bytesBefore = ReadBytes(TypesFile());

    EXPECT_EQ(Shown(full, c.attribute), c.reads);
    // Every row expects one value, including those that read as an empty string: a relative
    // plug-in path that shows "" still counts as 1.
    EXPECT_EQ(CountValues(full, c.attribute), 1);
    const int32_t status =
        c.written ? Write(full, c.attribute, {*c.written}) : WriteWindow(full, c.attribute, 0);
    EXPECT_EQ(status, kUntouched);
    if (c.storedAfter) {
      // The expectation is the full set of keys with one entry changed, so a write that also
      // touches another key fails the row. A key that was missing before is inserted by the same
      // assignment.
      auto expected = keysBefore;
      // The map from keys() is indexed by lower-case names, so "PlugIn" has to be looked up as
      // "plugin"; with the original spelling the assignment would add a second entry.
      std::string lowered = c.key;
      for (char& ch : lowered) ch = static_cast<char>(std::tolower(ch));
      expected[lowered] = *c.storedAfter;
      EXPECT_EQ(Types().keys("Full"), expected);
    } else {
      // For a write that is accepted but ignored, the bytes are compared and not just the keys, so
      // even rewriting the file in another layout would be noticed.
      EXPECT_EQ(ReadBytes(TypesFile()), bytesBefore);
    }
    EXPECT_EQ(Shown(full, c.attribute), c.readsAfter);
  }

  // "refcount" is a 32-bit number both ways; a text is no number.
  WriteTypes(FullSection());
  EXPECT_EQ(Shown(full, u"refcount"), "3");
  EXPECT_EQ(CountValues(full, u"refcount"), 1);
  Query number(u"refcount");
  const int32_t seven = 7;
  // Write sends text, so a numeric request has to be built by hand here. The text "9" is refused
  // below even though it consists of digits, and the 7 stays in the file.
  number.request.SetPlain(DataCache::DT_LONG, &seven, 1);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SetValues(driver, full, number.request.get(), st); }),
            kUntouched);
  EXPECT_EQ(Types().value("Full", "RefCount"), "7");
  EXPECT_EQ(Shown(full, u"refcount"), "7");
  EXPECT_EQ(Write(full, u"refcount", {u"9"}), DataCache::ErrTypeMismatch);
  EXPECT_EQ(Types().value("Full", "RefCount"), "7");
}

TEST_F(StoreTypes, AttributesThatRefuseOrIgnoreWrites) {
  struct Case {
    std::u16string_view attribute;
    int32_t readStatus, writeStatus, count;
    std::size_t valuesRead;
  };
  // A failed count returns the negated error code, which is why the last columns hold
  // -ErrUnknownAttribute. "scriptfile" is the mixed case: reading succeeds with one value, while
  // writing and counting report an unknown attribute. The relations, "manager", "type" and
  // "importsupported" accept the write without any effect.
  const Case cases[] = {
      {u"icon", kUntouched, DataCache::ErrInvalidState, 0, 0},
      {u"scriptfile", kUntouched, DataCache::ErrUnknownAttribute, -DataCache::ErrUnknownAttribute,
       1},
      {u"instance_attributes", kUntouched, DataCache::ErrNotAllowed, 0, 0},
      {u"no_such_attribute", DataCache::ErrUnknownAttribute, DataCache::ErrUnknownAttribute,
       -DataCache::ErrUnknownAttribute, 0},
      {u"filefilters", kUntouched, kUntouched, 0, 0},
      {u"storedefinitions", kUntouched, kUntouched, 0, 0},
      {u"defaultfilefilter", kUntouched, kUntouched, 0, 0},
      {u"manager", kUntouched, kUntouched, 1, 1},
      {u"type", kUntouched, kUntouched, 1, 1},
      {u"importsupported", kUntouched, kUntouched, 1, 1},
  };
  WriteTypes(StoreType("Plain"));
  WriteStores("");
  Start();
  Handle* plain = Type(u"Plain");
  ASSERT_NE(plain, nullptr);
  const std::string before = ReadBytes(TypesFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.attribute));
    Query query(c.attribute, 1, 10);
    EXPECT_EQ(Get(plain, query), c.readStatus);
    EXPECT_EQ(query.request.values().values.count, static_cast<int32_t>(c.valuesRead));
    for (Handle* handle : query.request.handles()) Keep(handle);
    // A text sent to this attribute would be a type mismatch, which does not fit the table's
    // single write of "1".
    if (c.attribute != u"defaultfilefilter") {  // written with identifiers below
      EXPECT_EQ(Write(plain, c.attribute, {u"1"}), c.writeStatus);
    }
    EXPECT_EQ(CountValues(plain, c.attribute), c.count);
    EXPECT_EQ(ReadBytes(TypesFile()), before);
  }
  EXPECT_EQ(Text(plain, u"scriptfile"), u"") << "a store type that is no easy plug-in";
  EXPECT_EQ(WriteHandles(plain, u"defaultfilefilter", {}), kUntouched);

  // A record that cannot write its key makes the write fail.
  MakeReadOnly(TypesFile());
  EXPECT_EQ(Write(plain, u"description", {u"refused"}), DataCache::ErrInvalidState);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
}

TEST_F(StoreTypes, IconBytesComeFromTheModuleOrAnIconFile) {
  const std::string icon = ReadBytes(ZOL_TINY_ICON);
  // The windows further down cut out fixed pieces, such as four bytes from offset 2, so a shorter
  // icon would make the expected strings meaningless.
  ASSERT_GT(icon.size(), 8u);
  const auto bin = folder / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(ZOL_TINY_ICON, bin / "tiny.ico");
  // Two forms deliver bytes: a quoted module path followed by ICONFILE 7, and the name of an icon
  // file in the bin folder. The others differ from the first in one detail each (no quotes, no
  // resource part, another resource number) or have no icon at all, and must yield zero bytes
  // without an error.
  WriteTypes(StoreType("FromModule", "Icon=\"" + kModule + "\" ICONFILE 7\n") +
             StoreType("FromFile", "Icon=tiny.ico\n") +
             StoreType("Unquoted", "Icon=" + kModule + " ICONFILE 7\n") +
             StoreType("NoResourcePart", "Icon=\"" + kModule + "\"\n") +
             StoreType("WrongResource", "Icon=\"" + kModule + "\" ICONFILE 8\n") +
             StoreType("NoIcon"));
  WriteStores("");
  // The snapshot is taken before the library starts, so copies from earlier runs do not count
  // while every copy made by the reads below does.
  const std::set<std::filesystem::path> copiesBefore = ExtractedCopiesOf(icon);
  Start(Settings().BinPath(bin));
  // Each request holds bytes of an earlier answer: a read that copies nothing must not leave them.
  const auto withLeftOver = [](Query& query) {
    query.request.SetPlain(DataCache::DT_BYTE, "left over", 9);
    return &query;
  };

  const std::pair<std::u16string_view, std::string> expected[] = {
      {u"FromModule", icon},   {u"FromFile", icon},    {u"Unquoted", ""},
      {u"NoResourcePart", ""}, {u"WrongResource", ""}, {u"NoIcon", ""},
  };
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(Utf8(name));
    Handle* type = Type(name);
    ASSERT_NE(type, nullptr);
    // The count of "icon" is its number of bytes, not the number of icons, so an icon that cannot
    // be found counts 0.
    EXPECT_EQ(CountValues(type, u"icon"), static_cast<int32_t>(bytes.size()));
    Query whole(u"icon", 1, 100000);
    EXPECT_EQ(Get(type, *withLeftOver(whole)), kUntouched);
    EXPECT_EQ(whole.bytes(), bytes);
  }

  Handle* fromModule = Type(u"FromModule");
  const int32_t size = static_cast<int32_t>(icon.size());
  struct Window {
    int32_t start, count;
    int32_t status;
    std::string bytes;
  };
  // Start positions count from 1: start 3 with count 4 gives the bytes at offsets 2 to 5. Start 0
  // is treated like 1. A window that runs past the end is cut, so start `size` with count 10 gives
  // the last byte. One position behind the end is still valid and empty; two behind is out of
  // range.
  const Window windows[] = {
      {1, size, kUntouched, icon},
      {3, 4, kUntouched, icon.substr(2, 4)},
      {0, 5, kUntouched, icon.substr(0, 5)},
      {size, 10, kUntouched, icon.substr(icon.size() - 1)},
      {size + 1, 1, kUntouched, ""},
      {1, 0, kUntouched, ""},
      {size + 2, 1, DataCache::ErrOutOfRange, ""},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(testing::Message() << "start " << w.start << " count " << w.count);
    Query query(u"icon", w.start, w.count);
    // Only windows that should succeed are filled beforehand. What a refused read does with bytes
    // already in the request is not laid down by this test.
    if (w.status == kUntouched) withLeftOver(query);
    EXPECT_EQ(Get(fromModule, query), w.status);
    EXPECT_EQ(query.bytes(), w.bytes);
  }
  EXPECT_THAT(LeftoverCopiesOf(icon, copiesBefore), IsEmpty()) << "extracted icons are deleted";

  // A new icon reference replaces the bytes read before.
  ASSERT_EQ(Write(fromModule, u"iconfile", {u""}), kUntouched);
  EXPECT_EQ(CountValues(fromModule, u"icon"), 0);
  ASSERT_EQ(Write(fromModule, u"iconfile", {u"tiny.ico"}), kUntouched);
  EXPECT_EQ(CountValues(fromModule, u"icon"), size);
}

// CSV and Mine point to the same module, so the difference comes from the type's name alone:
// 11.0.1 shows as 2.0.1 for the built-in type, because 11 - 9 = 2. A plug-in that does not exist
// gives an empty version and no error.
TEST_F(StoreTypes, VersionComesFromThePlugInModule) {
  WriteTypes(StoreType("CSV") + StoreType("Mine") + "[Missing]\ntype=Missing\nPlugIn=/none.dll\n");
  WriteStores("");
  Start();
  const std::pair<std::u16string_view, std::string> expected[] = {
      {u"CSV", "2.0.1"},  // built-in types count their versions from 9 on
      {u"Mine", "11.0.1"},
      {u"Missing", ""},
  };
  for (const auto& [name, version] : expected) {
    SCOPED_TRACE(Utf8(name));
    // Reading is what derives the version and puts it in the file, so this line has to run before
    // the file is checked below.
    EXPECT_EQ(Text(Type(name), u"version"), Utf16(version));
    EXPECT_EQ(Types().value(Utf8(name), "version"), version) << "the derived version is kept";
  }
}

TEST_F(StoreTypes, EasyPlugInAttributesComeFromItsParameterization) {
  const auto bin = folder / "bin";
  std::filesystem::create_directories(bin);
  // The contents are plain text and not a library, so these attributes have to come from the
  // section's parameters and not from loading the module.
  WriteBytes(bin / "zlpEasy.dll", "runtime");
  WriteTypes(
      "[Scripted]\ntype=Scripted\nPlugIn=zlpEasy.dll\nEasyPluginParam=<?xml version=\"1.0\" "
      "encoding=\"UTF-16\"?><easypluginparameterization><programfilename>C:\\scripts\\reader.vby"
      "</programfilename><lastexporttime>3000000000</lastexporttime>"
      "</easypluginparameterization>\n" +
      StoreType("Native"));
  WriteStores("");
  Start(Settings().BinPath(bin).Major("2"));

  Handle* scripted = Type(u"Scripted");
  ASSERT_NE(scripted, nullptr);
  // The order of these reads is part of the test. "scriptfile" is empty until reading "type" has
  // evaluated the parameterization; swapping the two lines would make this expectation fail.
  EXPECT_EQ(Text(scripted, u"scriptfile"), u"") << "nothing loaded yet";
  EXPECT_EQ(Text(scripted, u"type"), u"VBCrypt");
  EXPECT_EQ(Text(scripted, u"scriptfile"), u"C:\\scripts\\reader.vby");
  // The expected text is the export time counted in seconds from 1 January 1904: 3000000000
  // seconds are 34722 days and 19200 seconds, which leads to 24 January 1999, 05:20. The number is
  // also larger than a signed 32-bit integer can hold, so a narrower conversion would show up
  // here.
  EXPECT_EQ(Text(scripted, u"version"), u"24.01.1999 05:20:00");
  EXPECT_EQ(Text(scripted, u"model"), u"PQM_1_0") << "a parameterization implies the model";
  EXPECT_EQ(Text(Type(u"Native"), u"type"), u"C++");
}

TEST_F(StoreTypes, DefaultFileFilterAndItsChannel) {
  WriteTypes(StoreType("Texts",
                       "FileFilter=Text files|*.txt;*.log|All files|*.*|\n"
                       "DefaultFileFilter=*.log\n"));
  WriteStores("");
  Start();
  Handle* texts = Type(u"Texts");
  ASSERT_NE(texts, nullptr);
  const std::vector<Handle*> filters = ReadHandles(texts, u"filefilters");
  // FileFilter holds pairs of description and patterns, and a semicolon separates patterns within
  // a pair. "*.txt;*.log" therefore gives two filters that share "Text files", and "*.*" gives the
  // third with the extension "*".
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_THAT(TextsOf(filters, u"extension"), ElementsAre(u"txt", u"log", u"*"));
  EXPECT_THAT(TextsOf(filters, u"description"),
              ElementsAre(u"Text files", u"Text files", u"All files"));
  EXPECT_EQ(CountValues(texts, u"filefilters"), 3);

  const auto defaultFilter = [&]() -> std::optional<std::string> {
    return Types().value("Texts", "DefaultFileFilter");
  };
  // Compares the default as a relation, by count and by identity of the filter, while
  // defaultFilter looks at the text in the file. nullptr stands for "no default".
  const auto expectDefault = [&](Handle* filter) {
    const std::vector<Handle*> found = ReadHandles(texts, u"defaultfilefilter");
    EXPECT_EQ(CountValues(texts, u"defaultfilefilter"), filter == nullptr ? 0 : 1);
    if (filter == nullptr) {
      EXPECT_THAT(found, IsEmpty());
    } else {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_TRUE(found.front()->IsEqual(filter));
    }
  };
  // The stored pattern "*.log" picks the second filter; the match goes by the pattern, since the
  // first filter has the same description.
  expectDefault(filters[1]);

  zolhost::Attribute attribute(u"defaultfilefilter");
  const auto setLength = [&](uint32_t length) {
    return StatusOf(
        [&](int32_t* st) { lib.SetChannelLength(driver, texts, &attribute, length, st); });
  };
  const auto deleteIn = [&](uint32_t position, uint32_t count) {
    return StatusOf(
        [&](int32_t* st) { lib.DeleteInChannel(driver, texts, &attribute, position, count, st); });
  };
  // The relation holds one value here, so length 1 changes nothing. Deleting at position 2, or two
  // values from position 1, reaches beyond it, and the refused calls must leave the stored pattern
  // alone.
  EXPECT_EQ(setLength(1), kUntouched);
  EXPECT_EQ(deleteIn(2, 1), DataCache::ErrOutOfRange);
  EXPECT_EQ(deleteIn(1, 2), DataCache::ErrOutOfRange);
  EXPECT_EQ(defaultFilter(), "*.log");

  EXPECT_EQ(WriteHandles(texts, u"defaultfilefilter", {filters[0]}), kUntouched);
  EXPECT_EQ(defaultFilter(), "*.txt");
  expectDefault(filters[0]);
  Handle* manager = Keep(ManagerHandle());
  // Four writes that must not change the default: two handles for a relation with one place, a
  // handle that is no file filter, a text instead of a handle, and an empty list. The empty list
  // succeeds without clearing anything; clearing is done by the channel calls below. One look at
  // the file afterwards covers all four.
  EXPECT_EQ(WriteHandles(texts, u"defaultfilefilter", {filters[0], filters[1]}),
            DataCache::ErrOutOfRange);
  EXPECT_EQ(WriteHandles(texts, u"defaultfilefilter", {manager}), DataCache::ErrNotFound);
  EXPECT_EQ(Write(texts, u"defaultfilefilter", {u"*.log"}), DataCache::ErrTypeMismatch);
  EXPECT_EQ(WriteHandles(texts, u"defaultfilefilter", {}), kUntouched);
  EXPECT_EQ(defaultFilter(), "*.txt");

  EXPECT_EQ(deleteIn(1, 1), kUntouched);
  // Deleting the default leaves the key with an empty value, and an empty pattern then reads as no
  // default.
  EXPECT_EQ(defaultFilter(), "");
  expectDefault(nullptr);

  // A default is set again first, because setting the length to 0 would prove nothing on an
  // attribute that is already empty.
  ASSERT_EQ(WriteHandles(texts, u"defaultfilefilter", {filters[2]}), kUntouched);
  EXPECT_EQ(defaultFilter(), "*.*");
  expectDefault(filters[2]);
  EXPECT_EQ(setLength(0), kUntouched);
  EXPECT_EQ(defaultFilter(), "");
  expectDefault(nullptr);
}

// Start runs without Env() here; the tests below pass it and get through with the same kind of
// requests. The values are valid, so the missing flag is the only reason for the refusal.
TEST_F(StoreTypes, CreateAndDeleteOnlyWithTheEnvironmentFlag) {
  WriteTypes(StoreType("Alpha"));
  WriteStores("");
  Start();
  const std::string before = ReadBytes(TypesFile());
  InitialValues values;
  values.Text(u"name", u"Fresh").Text(u"filepath", u"/opt/fresh.dll");
  EXPECT_EQ(Create(kStoreType, values).first, DataCache::ErrNotAllowed);
  EXPECT_EQ(Delete(Type(u"Alpha")), DataCache::ErrNotAllowed);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
  EXPECT_EQ(Count(kStoreType), 1);
  EXPECT_TRUE(Valid(Type(u"Alpha")));
}

TEST_F(StoreTypes, CreateWritesASectionAndDeleteRemovesIt) {
  WriteTypes(StoreType("Alpha"));
  WriteStores("");
  Start(Settings().Env());
  InitialValues values;
  values.Text(u"name", u"Fresh")
      .Text(u"filepath", u"/opt/fresh.dll")
      .Text(u"description", u"Made here");
  const auto [status, fresh] = Create(kStoreType, values);
  ASSERT_EQ(status, kUntouched);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(values.get()->taken(u"name"));
  // Three keys come from the caller's values. The rest is filled in: the alias repeats the name,
  // DefaultCfg is empty, and Caching and ReadOnly are both YES. Comparing the whole map also shows
  // that no further key is written.
  const std::map<std::string, std::string> section = {
      {"type", "Fresh"},
      {"plugin", "/opt/fresh.dll"},
      {"defaultcfg", ""},
      {"alias", "Fresh"},
      {"caching", "YES"},
      {"readonly", "YES"},
      {"description", "Made here"},
  };
  EXPECT_EQ(Types().keys("Fresh"), section);
  EXPECT_EQ(Text(fresh, u"name"), u"Fresh");
  EXPECT_TRUE(IsGuidKey(Key(fresh)));
  EXPECT_EQ(Count(kStoreType), 2);
  EXPECT_TRUE(ByKey(Key(fresh))->IsEqual(fresh));

  // The key has to be read before the deletion, because afterwards every operation on the handle
  // reports an invalid instance.
  const std::u16string key = Key(fresh);
  ASSERT_EQ(Delete(fresh), kUntouched);
  EXPECT_THAT(Types().sections(), ElementsAre("Alpha"));
  EXPECT_EQ(Count(kStoreType), 1);
  ExpectEveryHandleOperationReports(fresh, DataCache::ErrInvalidInstance);
  int32_t lookup = kUntouched;
  EXPECT_EQ(ByKey(key, &lookup), nullptr);
  EXPECT_EQ(lookup, DataCache::ErrInvalidInstance);
}

TEST_F(StoreTypes, RefusedCreationLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    std::function<void(InitialValues&)> values;
  };
  // Each row breaks one rule, and all of them must end in the same status and a null handle. The
  // last two rows have a good name and path, so the refusal comes from a further value; no
  // half-made Fresh section may remain.
  const Case cases[] = {
      {"existing name",
       [](InitialValues& v) { v.Text(u"name", u"Alpha").Text(u"filepath", u"/opt/a.dll"); }},
      {"existing name in other letter case",
       [](InitialValues& v) { v.Text(u"name", u"ALPHA").Text(u"filepath", u"/opt/a.dll"); }},
      {"reserved name",
       [](InitialValues& v) { v.Text(u"name", u"Excel").Text(u"filepath", u"/opt/a.dll"); }},
      {"invalid name",
       [](InitialValues& v) { v.Text(u"name", u"a.b").Text(u"filepath", u"/opt/a.dll"); }},
      {"no file path", [](InitialValues& v) { v.Text(u"name", u"Fresh"); }},
      {"file path holding a line break",
       [](InitialValues& v) { v.Text(u"name", u"Fresh").Text(u"filepath", u"/opt/a\r\n.dll"); }},
      {"file path without value",
       [](InitialValues& v) { v.Text(u"name", u"Fresh").NoValue(u"filepath"); }},
      {"unknown initial attribute",
       [](InitialValues& v) {
         v.Text(u"name", u"Fresh").Text(u"filepath", u"/opt/a.dll").Text(u"colour", u"red");
       }},
      {"initial value that cannot be written",
       [](InitialValues& v) {
         v.Text(u"name", u"Fresh").Text(u"filepath", u"/opt/a.dll").Text(u"icon", u"x");
       }},
  };
  WriteTypes(StoreType("Alpha", "Description=kept\n"));
  WriteStores("");
  Start(Settings().Env());
  Handle* alpha = Type(u"Alpha");
  const auto alphaKeys = Types().keys("Alpha");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = ReadBytes(TypesFile());
    InitialValues values;
    c.values(values);
    const auto [status, handle] = Create(kStoreType, values);
    EXPECT_EQ(status, DataCache::ErrNotAllowed);
    EXPECT_EQ(handle, nullptr);
    EXPECT_THAT(Types().sections(), ElementsAre("Alpha"));
    EXPECT_EQ(Types().keys("Alpha"), alphaKeys);
    // The start of the row's description decides how strict the check is, so rewording it changes
    // the test. For existing names the file must be identical byte for byte; for the other rows
    // the section names and Alpha's keys are compared.
    if (std::string_view(c.what).rfind("existing", 0) == 0) {
      EXPECT_EQ(ReadBytes(TypesFile()), before);
    }
    EXPECT_EQ(Count(kStoreType), 1);
    EXPECT_TRUE(Valid(alpha));
  }

  // A store-types file that cannot be written takes no new section.
  MakeReadOnly(TypesFile());
  const std::string before = ReadBytes(TypesFile());
  InitialValues values;
  values.Text(u"name", u"Fresh").Text(u"filepath", u"/opt/a.dll");
  EXPECT_EQ(Create(kStoreType, values).first, DataCache::ErrNotAllowed);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
  EXPECT_EQ(Count(kStoreType), 1);
}

TEST_F(StoreTypes, DeletionTakesItsFileFiltersAndStoreDefinitions) {
  WriteTypes(StoreType("Alpha", "FileFilter=Alpha files|*.alf;*.alg|\n") +
             StoreType("Beta", "FileFilter=Beta files|*.bet|\n"));
  // A2 names the type in lower case and still belongs to Alpha. U1 names a type that does not
  // exist and E1 names none; neither may be taken along when Alpha goes.
  WriteStores(Source("A1", "Alpha") + Source("B1", "Beta") + Source("A2", "alpha") +
              Source("U1", "Unknown") + "[E1]\nName=E1\nParams=no type\n");
  Start(Settings().Env());
  // Alpha's two patterns and Beta's one make three filters; after the deletion Beta's single
  // filter is left.
  EXPECT_EQ(Count(kFileFilter), 3);
  Handle* alpha = Type(u"Alpha");
  const std::vector<Handle*> alphaFilters = ReadHandles(alpha, u"filefilters");
  const std::vector<Handle*> alphaStores = ReadHandles(alpha, u"storedefinitions");
  ASSERT_EQ(alphaFilters.size(), 2u);
  ASSERT_THAT(TextsOf(alphaStores, u"name"), ElementsAre(u"A1", u"A2"));

  ASSERT_EQ(Delete(alpha), kUntouched);
  EXPECT_THAT(Types().sections(), ElementsAre("Beta"));
  EXPECT_THAT(Stores().sections(), ElementsAre("B1", "U1", "E1"));
  EXPECT_EQ(Count(kFileFilter), 1);
  EXPECT_THAT(TextsOf(List(kStoreDefinition), u"name"), UnorderedElementsAre(u"B1", u"U1", u"E1"));
  for (Handle* gone : alphaFilters) EXPECT_FALSE(Valid(gone));
  for (Handle* gone : alphaStores) EXPECT_FALSE(Valid(gone));
  EXPECT_EQ(Text(Type(u"Beta"), u"name"), u"Beta");
}

TEST_F(StoreTypes, AStaleStoreTypeOwnsNoStoreDefinitions) {
  WriteTypes(StoreType("Alpha") + StoreType("Stale", "FileFilter=Stale files|*.stl|\n"));
  // U1 and E1 are the bait: once the stale type reads an empty name, a careless comparison could
  // match store definitions whose type is unknown or missing, and deleting the stale type would
  // remove them.
  WriteStores(Source("A1", "Alpha") + Source("U1", "Unknown") + "[E1]\nName=E1\nParams=x\n" +
              Source("S1", "Stale"));
  Start(Settings().Env());
  Handle* stale = Type(u"Stale");
  ASSERT_NE(stale, nullptr);
  const std::vector<Handle*> staleFilters = ReadHandles(stale, u"filefilters");
  ASSERT_EQ(staleFilters.size(), 1u);

  // Another program removes the section; without a refresh the instance stays, nameless.
  WriteTypes(StoreType("Alpha"));
  EXPECT_EQ(Text(stale, u"name"), u"");
  const std::string storesBefore = ReadBytes(StoresFile());
  Delete(stale);  // whether the vanished section can be deleted is the file's business
  EXPECT_EQ(ReadBytes(StoresFile()), storesBefore);
  EXPECT_THAT(Types().sections(), ElementsAre("Alpha"));
  // Whatever status Delete gave, the filters of the stale type are gone. The four store
  // definitions all survive, including S1, which still names the vanished type.
  EXPECT_FALSE(Valid(staleFilters.front()));
  Refresh();
  EXPECT_EQ(Count(kStoreDefinition), 4);
  EXPECT_THAT(TypeNames(), ElementsAre(u"Alpha"));
}

TEST_F(StoreTypes, FailedDeletionLeavesEveryFileAsItWas) {
  const auto bin = folder / "bin";
  const auto additional = folder / "additional.ini";
  std::filesystem::create_directories(bin);
  WriteBytes(bin / "zlpEasy.dll", "runtime");
  WriteBytes(additional, "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\n");
  WriteTypes(StoreType("Alpha", "FileFilter=Alpha files|*.alf|\nDefaultFileFilter=*.alf\n"));
  WriteStores(Source("A1", "Alpha") + Source("A2", "Alpha") + Source("E1", "Easy"));
  Start(Settings().Env().BinPath(bin).Major("2").Additional(additional));
  struct Case {
    const char* what;
    std::u16string_view name;
    std::optional<std::filesystem::path> readOnly;
  };
  // The third row is the hard one: the store-types file is writable, so the section must not be
  // lost when the later step on the stores file fails.
  const Case cases[] = {
      {"store-types file that cannot be written", u"Alpha", TypesFile()},
      {"section only in the additional store-types file", u"Easy", {}},
      // The section could go, but its store definitions could not follow it.
      {"stores file that cannot be written", u"Alpha", StoresFile()},
  };
  for (const auto& [what, name, readOnly] : cases) {
    SCOPED_TRACE(what);
    if (readOnly) MakeReadOnly(*readOnly);
    Handle* type = Type(name);
    ASSERT_NE(type, nullptr);
    // Without store definitions of its own, a type would have nothing to lose in the stores file,
    // and the comparisons below would hold for the wrong reason.
    ASSERT_FALSE(ReadHandles(type, u"storedefinitions").empty());
    const std::string types = ReadBytes(TypesFile());
    const std::string added = ReadBytes(additional);
    const std::string stores = ReadBytes(StoresFile());

    EXPECT_EQ(Delete(type), DataCache::ErrNotAllowed);
    EXPECT_EQ(ReadBytes(TypesFile()), types);
    EXPECT_EQ(ReadBytes(additional), added);
    EXPECT_EQ(ReadBytes(StoresFile()), stores);
    Refresh();
    // Counting after a refresh shows that the library's view and the files still agree: three
    // store definitions, and two types, Alpha and the one from the additional file.
    EXPECT_EQ(Count(kStoreDefinition), 3);
    EXPECT_EQ(Count(kStoreType), 2);
    // Needed for the following rows: if the store-types file stayed read-only, the last row would
    // be refused because of it and would no longer test the stores file.
    if (readOnly) MakeWritable(*readOnly);
  }
}

TEST_F(StoreTypes, AStaleStoreTypeTakesNoWrites) {
  WriteTypes(StoreType("Alpha") +
             StoreType("Stale", "FileFilter=Stale files|*.stl|\nDefaultFileFilter=*.stl\n"));
  WriteStores("");
  Start(Settings().Env());
  Handle* stale = Type(u"Stale");
  ASSERT_NE(stale, nullptr);
  // The filter handle is fetched while the section still exists; it is needed below to send a
  // write that is well formed apart from the missing section.
  const std::vector<Handle*> filters = ReadHandles(stale, u"filefilters");
  ASSERT_EQ(filters.size(), 1u);

  // Another program removes the section; without a refresh the instance stays, nameless. Every
  // write through it would bring back a bare section that lists as a store type of its own.
  WriteTypes(StoreType("Alpha"));
  const std::string before = ReadBytes(TypesFile());
  for (std::u16string_view attribute : {u"name",
                                        u"version",
                                        u"description",
                                        u"alias",
                                        u"easypluginparam",
                                        u"exportsupported",
                                        u"filepath",
                                        u"helpfile",
                                        u"helpid",
                                        u"defaultconfiguration",
                                        u"caching",
                                        u"filtercasesensitive",
                                        u"guifilepath",
                                        u"guiprogid",
                                        u"guiclsid",
                                        u"system",
                                        u"refcount",
                                        u"model",
                                        u"iconfile",
                                        u"protected",
                                        u"editmode"}) {
    SCOPED_TRACE(Utf8(attribute));
    EXPECT_EQ(Write(stale, attribute, {u"1"}), DataCache::ErrInvalidState);
    EXPECT_EQ(ReadBytes(TypesFile()), before);
  }
  // A request without a value takes its own route: for a live type it stores NO, so it is checked
  // separately from the text writes. The filter handle and the two channel calls that clear the
  // default are further ways to write.
  EXPECT_EQ(Write(stale, u"protected", {}), DataCache::ErrInvalidState);
  EXPECT_EQ(WriteHandles(stale, u"defaultfilefilter", {filters.front()}),
            DataCache::ErrInvalidState);
  zolhost::Attribute attribute(u"defaultfilefilter");
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SetChannelLength(driver, stale, &attribute, 0, st); }),
            DataCache::ErrInvalidState);
  EXPECT_EQ(
      StatusOf([&](int32_t* st) { lib.DeleteInChannel(driver, stale, &attribute, 1, 1, st); }),
      DataCache::ErrInvalidState);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
  Refresh();
  EXPECT_THAT(TypeNames(), ElementsAre(u"Alpha"));
}

TEST_F(StoreTypes, ASectionWithoutItsTypeKeyTakesWritesAndOwnsItsStoreDefinitions) {
  WriteTypes(StoreType("Alpha") + "[Foo]\nPlugIn=" + kModule + "\nalias=foo\n" +
             "[Bar]\nPlugIn=" + kModule + "\nalias=bar\n");
  WriteStores(Source("A1", "Alpha") + Source("SF", "Foo") + Source("SB", "Bar"));
  Start(Settings().Env());
  // The alias is used to find them because a section without a type key reads an empty name, so
  // both would look the same by name.
  Handle* foo = Find(kStoreType, u"alias", u"foo");
  Handle* bar = Find(kStoreType, u"alias", u"bar");
  ASSERT_NE(foo, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Text(foo, u"name"), u"");
  // Ownership goes by the section's name here: SF has the type Foo and is found although the store
  // type's own name reads empty.
  EXPECT_THAT(TextsOf(ReadHandles(foo, u"storedefinitions"), u"name"), ElementsAre(u"SF"));

  // The section is there: writes land in it, and a new store definition names it.
  EXPECT_EQ(Write(foo, u"description", {u"untyped"}), kUntouched);
  EXPECT_EQ(Types().value("Foo", "description"), "untyped");
  InitialValues values;
  values.Text(u"name", u"SF2").Text(u"parameter", u"p").Id(u"storetype", foo);
  EXPECT_EQ(Create(kStoreDefinition, values).first, kUntouched);
  // The new store definition gets the section name, not the empty name that the attribute shows;
  // an empty type would leave it without an owner.
  EXPECT_EQ(Stores().value("SF2", "type"), "Foo");
  // Naming it repairs it: by its own name the key is written, by another the section moves.
  EXPECT_EQ(Write(foo, u"name", {u"Foo"}), kUntouched);
  EXPECT_EQ(Text(foo, u"name"), u"Foo");
  EXPECT_EQ(Types().value("Foo", "type"), "Foo");
  // Giving another name moves the section from Bar to Baz, in the same place in the file, and SB
  // follows, just as in a rename of a complete store type.
  EXPECT_EQ(Write(bar, u"name", {u"Baz"}), kUntouched);
  EXPECT_EQ(Text(bar, u"name"), u"Baz");
  EXPECT_EQ(Stores().value("SB", "type"), "Baz");
  EXPECT_THAT(Types().sections(), ElementsAre("Alpha", "Foo", "Baz"));

  Refresh();
  EXPECT_THAT(TypeNames(), UnorderedElementsAre(u"Alpha", u"Foo", u"Baz"));
  EXPECT_THAT(TextsOf(ReadHandles(foo, u"storedefinitions"), u"name"), ElementsAre(u"SF", u"SF2"));
}

TEST_F(StoreTypes, DefaultFilterWritesThatDoNotLandFail) {
  WriteTypes(StoreType("Texts", "FileFilter=Text files|*.txt;*.log|\nDefaultFileFilter=*.log\n"));
  WriteStores("");
  Start();
  Handle* texts = Type(u"Texts");
  ASSERT_NE(texts, nullptr);
  const std::vector<Handle*> filters = ReadHandles(texts, u"filefilters");
  ASSERT_EQ(filters.size(), 2u);
  // The handles are read first and the file is locked afterwards. Choosing filters[0] would change
  // "*.log" to "*.txt" and therefore needs the file, as do both ways of clearing the default.
  MakeReadOnly(TypesFile());
  const std::string before = ReadBytes(TypesFile());
  zolhost::Attribute attribute(u"defaultfilefilter");
  EXPECT_EQ(WriteHandles(texts, u"defaultfilefilter", {filters[0]}), DataCache::ErrInvalidState);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SetChannelLength(driver, texts, &attribute, 0, st); }),
            DataCache::ErrInvalidState);
  EXPECT_EQ(
      StatusOf([&](int32_t* st) { lib.DeleteInChannel(driver, texts, &attribute, 1, 1, st); }),
      DataCache::ErrInvalidState);
  EXPECT_EQ(Write(texts, u"iconfile", {u"other.ico"}), DataCache::ErrInvalidState);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
  // Writing the value the file holds already changes nothing and succeeds.
  EXPECT_EQ(WriteHandles(texts, u"defaultfilefilter", {filters[1]}), kUntouched);
}

}  // namespace
