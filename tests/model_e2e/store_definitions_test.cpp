// Store definitions through the exports: the sections of the stores file as instances, read and
// written through a record opened afresh for every use.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

using zolhost::kStoreDefinition;
using zolhost::kStoreType;

// Tests store definitions by comparing what the exports return with what the stores file holds.
// Store types Alpha and Beta are written during set-up; a test then writes its sections, calls
// Start and takes handles by name. Changes travel in both directions: writes through a handle are
// looked up in the file, and rewritten files are read back through handles obtained earlier.
// Refresh marks the point where handles of vanished or renamed sections turn invalid, so tests
// check handles on both sides of it.
std::string StoreType(const std::string& name) {
  return StoreTypeSection(name, "/opt/" + name + ".dll");
}

// Set-up writes no stores file, so a test can choose its contents or start without one.
class StoreDefinitions : public ExportsTest {
 protected:
  void SetUp() override {
    ExportsTest::SetUp();
    WriteTypes(StoreType("Alpha") + StoreType("Beta"));
  }
  Handle* Store(std::u16string_view name) { return Named(kStoreDefinition, name); }
  std::vector<std::u16string> StoreNames() { return TextsOf(List(kStoreDefinition), u"name"); }
  // Reads the file itself rather than asking the driver, and gives nullopt when the section or the
  // key is missing.
  std::optional<std::string> Stored(const std::string& section, const char* key) {
    return Stores().value(section, key);
  }
};

TEST_F(StoreDefinitions, EachSourceIsAnInstanceWithItsAttributes) {
  // S2 spells its type in lower case and still resolves to Beta. S3 names a type that does not
  // exist; it is listed like the others, and reading its storetype is what fails.
  WriteStores(Source("S1", "Alpha") + Source("S2", "beta", "Protected=YES\n") +
              Source("S3", "Unknown") + Source("S4 <b>&amp;</b>", "Alpha"));
  Start();
  EXPECT_EQ(Count(kStoreDefinition), 4);
  EXPECT_THAT(StoreNames(), ElementsAre(u"S1", u"S2", u"S3", u"S4 <b>&amp;</b>"));

  Handle* s1 = Store(u"S1");
  EXPECT_EQ(Key(s1), u"<store_definition>S1</store_definition>");
  // Keys find their section without regard to letter case.
  EXPECT_TRUE(ByKey(u"<store_definition>s1</store_definition>")->IsEqual(s1));
  EXPECT_EQ(Text(s1, u"parameter"), u"params of S1");
  EXPECT_EQ(Text(s1, u"protected"), u"0");
  EXPECT_EQ(Text(Store(u"S2"), u"protected"), u"1");
  const std::pair<std::u16string_view, std::u16string_view> owners[] = {{u"S1", u"Alpha"},
                                                                        {u"S2", u"Beta"}};
  for (const auto& [store, type] : owners) {
    SCOPED_TRACE(Utf8(store));
    const std::vector<Handle*> owner = ReadHandles(Store(store), u"storetype");
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_TRUE(owner.front()->IsEqual(Type(type)));
    // The relation is checked from the other side too. Alpha owns S1 and S4, with S1 first, and
    // Beta owns S2, so the first entry is the expected one in both rounds.
    const std::vector<Handle*> listed = ReadHandles(Type(type), u"storedefinitions");
    ASSERT_FALSE(listed.empty());
    EXPECT_TRUE(listed.front()->IsEqual(Store(store)));
  }
  Query unresolved(u"storetype");
  EXPECT_EQ(Get(Store(u"S3"), unresolved), DataCache::ErrInvalidState);

  // Keys carry names with the characters of the key's own markup.
  for (std::u16string_view name : {u"S1", u"S4 <b>&amp;</b>"}) {
    SCOPED_TRACE(Utf8(name));
    Handle* store = Store(name);
    ASSERT_NE(store, nullptr);
    Handle* found = ByKey(Key(store));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsEqual(store));
  }

  struct Case {
    std::u16string_view attribute;
    int32_t readStatus, count;
  };
  // CountValues gives a failure as the negated status, hence the minus sign in the last row.
  // instance_attributes is known but has no value, so it reads without an error and counts 0.
  const Case cases[] = {
      {u"Name", kUntouched, 1},
      {u"parameter", kUntouched, 1},
      {u"storetype", kUntouched, 1},
      {u"protected", kUntouched, 1},
      {u"instance_attributes", kUntouched, 0},
      {u"no_such_attribute", DataCache::ErrUnknownAttribute, -DataCache::ErrUnknownAttribute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.attribute));
    Query query(c.attribute);
    EXPECT_EQ(Get(s1, query), c.readStatus);
    for (Handle* handle : query.request.handles()) Keep(handle);
    EXPECT_EQ(CountValues(s1, c.attribute), c.count);
  }
}

TEST_F(StoreDefinitions, ReadsSeeTheStoresFileAsItIsNow) {
  WriteStores(Source("S1", "Alpha"));
  Start();
  Handle* s1 = Store(u"S1");
  EXPECT_EQ(Text(s1, u"parameter"), u"params of S1");
  // Rewrites the section behind the driver's back. The same handle must give the new values,
  // including the new owner, without a Refresh in between.
  WriteStores("[S1]\nType=Beta\nName=S1\nParams=changed\nProtected=YES\n");
  EXPECT_EQ(Text(s1, u"parameter"), u"changed");
  EXPECT_EQ(Text(s1, u"protected"), u"1");
  EXPECT_TRUE(ReadHandles(s1, u"storetype").front()->IsEqual(Type(u"Beta")));

  // Removed by another program: the handle lives on until the next refresh, but has no record.
  WriteStores("");
  Query parameter(u"parameter");
  EXPECT_EQ(Get(s1, parameter), DataCache::ErrInvalidState);
  // A write to a section that is gone must fail and must not create it again, which the next check
  // confirms in the file.
  EXPECT_EQ(Write(s1, u"parameter", {u"lost"}), DataCache::ErrInvalidState);
  EXPECT_EQ(Stored("S1", "Params"), std::nullopt);
  Refresh();
  ExpectEveryHandleOperationReports(s1, DataCache::ErrInvalidInstance);
}

TEST_F(StoreDefinitions, WritesGoToTheStoresFile) {
  WriteStores(Source("S1", "Alpha"));
  Start();
  Handle* s1 = Store(u"S1");
  struct Case {
    std::u16string_view attribute;
    std::optional<std::u16string_view> text;  // nullopt: a request holding no value
    int32_t status;
    const char* key;
    std::optional<std::string> stored;
  };
  // The rows build on each other. The request without a value comes after protected was set to 1,
  // so a stored YES shows that it changed nothing; the next row then turns it to NO. Rows that are
  // refused look at Type, which must still be Alpha.
  const Case cases[] = {
      {u"parameter", u"new parameters", kUntouched, "Params", "new parameters"},
      {u"protected", u"1", kUntouched, "Protected", "YES"},
      {u"protected", std::nullopt, kUntouched, "Protected", "YES"},
      {u"protected", u"0", kUntouched, "Protected", "NO"},
      {u"storetype", u"Beta", DataCache::ErrNotAllowed, "Type", "Alpha"},
      {u"instance_attributes", u"1", DataCache::ErrNotAllowed, "Type", "Alpha"},
      {u"no_such_attribute", u"1", DataCache::ErrUnknownAttribute, "Type", "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.attribute) + " " + (c.text ? Utf8(*c.text) : "without value"));
    const int32_t status =
        c.text ? Write(s1, c.attribute, {*c.text}) : WriteWindow(s1, c.attribute, 0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Stored("S1", c.key), c.stored);
  }
  EXPECT_EQ(Text(s1, u"parameter"), u"new parameters");
  EXPECT_EQ(Text(s1, u"protected"), u"0");

  // A stores file that cannot be written refuses every change and keeps what it holds.
  MakeReadOnly(StoresFile());
  const std::string before = ReadBytes(StoresFile());
  EXPECT_EQ(Write(s1, u"parameter", {u"refused"}), DataCache::ErrNotAllowed);
  // On a file that cannot be written, protected fails with ErrInvalidState, unlike parameter and
  // name, which give ErrNotAllowed.
  EXPECT_EQ(Write(s1, u"protected", {u"1"}), DataCache::ErrInvalidState);
  EXPECT_EQ(Write(s1, u"name", {u"Refused"}), DataCache::ErrNotAllowed);
  EXPECT_EQ(Text(s1, u"name"), u"S1");
  InitialValues values;
  values.Text(u"name", u"New").Text(u"parameter", u"p").Id(u"storetype", Type(u"Alpha"));
  EXPECT_EQ(Create(kStoreDefinition, values).first, DataCache::ErrNotAllowed);
  EXPECT_EQ(Delete(s1), DataCache::ErrNotAllowed);
  EXPECT_TRUE(Valid(s1));
  EXPECT_EQ(ReadBytes(StoresFile()), before);

  // The length call passes without a report, while inserting and deleting are not available for a
  // store definition. The manager answers all three with ErrNotAllowed.
  zolhost::Attribute name(u"name");
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SetChannelLength(driver, s1, &name, 0, st); }),
            kUntouched);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.InsertInChannel(driver, s1, &name, 1, 1, st); }),
            DataCache::ErrNotAvailable);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.DeleteInChannel(driver, s1, &name, 1, 1, st); }),
            DataCache::ErrNotAvailable);
}

TEST_F(StoreDefinitions, RenameKeepsTheHandleUntilTheNextRefresh) {
  WriteStores(Source("S1", "Alpha") + Source("S2", "Alpha"));
  Start();
  Handle* s1 = Store(u"S1");
  const std::string before = ReadBytes(StoresFile());
  // A name is refused when it is taken, empty or ends in a blank, and the file must stay the same
  // byte for byte.
  for (std::u16string_view refused : {u"S2", u"", u"S3 "}) {
    EXPECT_EQ(Write(s1, u"name", {refused}), DataCache::ErrNotAllowed) << Utf8(refused);
    EXPECT_EQ(ReadBytes(StoresFile()), before);
  }

  ASSERT_EQ(Write(s1, u"name", {u"Renamed"}), kUntouched);
  // The section is renamed in place: it keeps its position before S2, and its Name entry changes
  // with it.
  EXPECT_THAT(Stores().sections(), ElementsAre("Renamed", "S2"));
  EXPECT_EQ(Stored("Renamed", "Name"), "Renamed");
  EXPECT_EQ(Text(s1, u"name"), u"Renamed");
  EXPECT_EQ(Text(s1, u"parameter"), u"params of S1") << "the record follows the new name";
  // The key still carries the name the instance was listed under. Until the next refresh the key
  // and the name attribute therefore differ.
  EXPECT_EQ(Key(s1), u"<store_definition>S1</store_definition>");

  Refresh();
  ExpectEveryHandleOperationReports(s1, DataCache::ErrInvalidInstance);
  EXPECT_THAT(StoreNames(), UnorderedElementsAre(u"Renamed", u"S2"));
  EXPECT_EQ(Key(Store(u"Renamed")), u"<store_definition>Renamed</store_definition>");
}

TEST_F(StoreDefinitions, TheOldNameOfARenamedSourceIsANewSource) {
  Start();
  // Both rounds begin from the same single section and end with the same checks; they differ only
  // in how S1 comes back after the rename.
  for (const bool throughTheDriver : {true, false}) {
    SCOPED_TRACE(throughTheDriver ? "created through the driver" : "added by another program");
    WriteStores(Source("S1", "Alpha"));
    Refresh();
    Handle* s1 = Store(u"S1");
    ASSERT_EQ(Write(s1, u"name", {u"Renamed"}), kUntouched);

    Handle* again = nullptr;
    if (throughTheDriver) {
      InitialValues values;
      values.Text(u"name", u"S1").Text(u"parameter", u"fresh").Id(u"storetype", Type(u"Beta"));
      // No Refresh has happened since the rename, so the old handle still has the key of S1 when a
      // new instance of that name is created.
      const auto [status, created] = Create(kStoreDefinition, values);
      ASSERT_EQ(status, kUntouched);
      again = created;
    } else {
      WriteBytes(StoresFile(), ReadBytes(StoresFile()) + Source("S1", "Beta"));
      Refresh();
      again = Store(u"S1");
      // The appended section brings its own parameter. Setting it to the value used in the other
      // round lets the checks below serve both.
      ASSERT_EQ(Write(again, u"parameter", {u"fresh"}), kUntouched);
    }
    ASSERT_NE(again, nullptr);
    EXPECT_THAT(Stores().sections(), ElementsAre("Renamed", "S1"));
    EXPECT_EQ(Text(again, u"name"), u"S1");
    EXPECT_EQ(Text(again, u"parameter"), u"fresh");
    EXPECT_TRUE(ReadHandles(again, u"storetype").front()->IsEqual(Type(u"Beta")));
    ASSERT_EQ(Write(again, u"parameter", {u"changed"}), kUntouched);
    // A write through the new handle must land in S1 and leave the renamed section alone, although
    // that one was called S1 before.
    EXPECT_EQ(Stored("S1", "Params"), "changed");
    EXPECT_EQ(Stored("Renamed", "Params"), "params of S1");
    Refresh();
    EXPECT_THAT(StoreNames(), ElementsAre(u"Renamed", u"S1"));
  }
}

TEST_F(StoreDefinitions, CreationAddsASectionWithoutTheEnvironmentFlag) {
  Start();  // no stores file yet: the first listing of store types creates it
  Handle* alpha = Type(u"Alpha");
  // The new file consists of just the UTF-16 little-endian byte order mark. The check further down
  // makes sure the mark is still in front after a section has been added.
  EXPECT_EQ(ReadBytes(StoresFile()), std::string("\xFF\xFE", 2));
  EXPECT_EQ(Count(kStoreDefinition), 0);
  InitialValues values;
  values.Text(u"name", u"Measurements")
      .Text(u"parameter", u"<path>/data</path>")
      .Id(u"storetype", alpha)
      .Text(u"protected", u"1");
  const auto [status, created] = Create(kStoreDefinition, values);
  ASSERT_EQ(status, kUntouched);
  ASSERT_NE(created, nullptr);
  const std::map<std::string, std::string> section = {
      {"type", "Alpha"}, {"name", "Measurements"}, {"params", "<path>/data</path>"}};
  // Comparing the complete set of keys shows that protected was not stored, which is why it reads
  // as 0 although 1 was passed.
  EXPECT_EQ(Stores().keys("Measurements"), section) << "the extra initial value is ignored";
  EXPECT_EQ(Text(created, u"protected"), u"0");
  EXPECT_TRUE(ReadHandles(created, u"storetype").front()->IsEqual(alpha));
  EXPECT_EQ(Count(kStoreDefinition), 1);
  const std::vector<Handle*> listed = ReadHandles(alpha, u"storedefinitions");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed.front()->IsEqual(created));
  EXPECT_EQ(ReadBytes(StoresFile()).substr(0, 2), std::string("\xFF\xFE", 2));

  ASSERT_EQ(Delete(created), kUntouched);
  EXPECT_FALSE(Stores().has("Measurements"));
  // Deletion invalidates the handle at once, without waiting for a Refresh.
  ExpectEveryHandleOperationReports(created, DataCache::ErrInvalidInstance);
  EXPECT_EQ(Count(kStoreDefinition), 0);
}

TEST_F(StoreDefinitions, RefusedCreationAddsNothing) {
  WriteStores(Source("S1", "Alpha"));
  Start();
  Handle* alpha = Type(u"Alpha");
  Handle* manager = Keep(ManagerHandle());
  // The handle is taken while Beta exists. Removing Beta from the file and refreshing then turns
  // it into a store type that is gone, for the last case below.
  Handle* beta = Type(u"Beta");
  WriteTypes(StoreType("Alpha"));
  Refresh();
  ASSERT_FALSE(Valid(beta));
  struct Case {
    const char* what;
    // Fills a fresh set of initial values in each round, so nothing carries over from one case to
    // the next.
    std::function<void(InitialValues&)> values;
  };
  const Case cases[] = {
      {"existing name",
       [&](InitialValues& v) {
         v.Text(u"name", u"S1").Text(u"parameter", u"p").Id(u"storetype", alpha);
       }},
      {"existing name in other letter case",
       [&](InitialValues& v) {
         v.Text(u"name", u"s1").Text(u"parameter", u"p").Id(u"storetype", alpha);
       }},
      // The stores file would keep the name without them, and the instance would not last.
      {"name with blanks around it",
       [&](InitialValues& v) {
         v.Text(u"name", u" New ").Text(u"parameter", u"p").Id(u"storetype", alpha);
       }},
      {"no parameter", [&](InitialValues& v) { v.Text(u"name", u"New").Id(u"storetype", alpha); }},
      // The stores file cannot hold it; the section must not be left with its first keys.
      {"parameter holding a line break",
       [&](InitialValues& v) {
         v.Text(u"name", u"New").Text(u"parameter", u"p\nq").Id(u"storetype", alpha);
       }},
      {"parameter without value",
       [&](InitialValues& v) {
         v.Text(u"name", u"New").NoValue(u"parameter").Id(u"storetype", alpha);
       }},
      {"store type as text",
       [&](InitialValues& v) {
         v.Text(u"name", u"New").Text(u"parameter", u"p").Text(u"storetype", u"Alpha");
       }},
      {"store type that is none",
       [&](InitialValues& v) {
         v.Text(u"name", u"New").Text(u"parameter", u"p").Id(u"storetype", manager);
       }},
      {"store type that is gone",
       [&](InitialValues& v) {
         v.Text(u"name", u"New").Text(u"parameter", u"p").Id(u"storetype", beta);
       }},
  };
  const std::string before = ReadBytes(StoresFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitialValues values;
    c.values(values);
    const auto [status, created] = Create(kStoreDefinition, values);
    EXPECT_EQ(status, DataCache::ErrNotAllowed);
    EXPECT_EQ(created, nullptr);
    // Comparing the bytes also catches a section that was begun and then given up, which the
    // status would not reveal.
    EXPECT_EQ(ReadBytes(StoresFile()), before);
    EXPECT_EQ(Count(kStoreDefinition), 1);
  }
}

TEST_F(StoreDefinitions, SourcesOfOtherProgramsAppearAndDisappear) {
  WriteStores(Source("S1", "Alpha"));
  Start();
  Handle* alpha = Type(u"Alpha");
  Handle* s1 = Store(u"S1");
  ASSERT_EQ(ReadHandles(alpha, u"storedefinitions").size(), 1u);

  // Reading a store type's store definitions brings them up to date without a refresh.
  WriteStores(Source("S1", "Alpha") + Source("S2", "Alpha") + Source("B1", "Beta"));
  // B1 is in the file as well but belongs to Beta, so Alpha's relation holds two entries.
  EXPECT_THAT(TextsOf(ReadHandles(alpha, u"storedefinitions"), u"name"), ElementsAre(u"S1", u"S2"));
  EXPECT_EQ(CountValues(alpha, u"storedefinitions"), 2);

  WriteStores(Source("S2", "Alpha") + Source("B1", "Beta") + Source("B2", "Beta"));
  Refresh();
  // The file has S2 before B1 and B2, yet the listing is expected in the order of the names.
  EXPECT_THAT(StoreNames(), ElementsAre(u"B1", u"B2", u"S2"));
  ExpectEveryHandleOperationReports(s1, DataCache::ErrInvalidInstance);
}

}  // namespace
