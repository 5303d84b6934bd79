// Store definitions: creation, names that could not round-trip, the store type they name.
#include <gmock/gmock.h>

#include "entities_fixture.h"

using DataCache::InstElem;
using orv::plinth::StringBase;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Runs store definitions against real INI files: what creating, renaming and deleting one does to
// stores.ini, and how it resolves the store type it names. SetUp writes one store type and one
// definition before starting the driver, and each test then acts through the entity and compares
// both the model and the file. A definition is keyed by its name, and that name becomes part of
// its persistent key, which is why some names must be refused.
class StoreDefinitionTest : public EntityFilesTest {
 protected:
  void SetUp() override {
    EntityFilesTest::SetUp();
    Write("types.ini", "[Csv]\ntype=Csv\nPlugIn=c.dll\n");
    Write("stores.ini", "[Old]\nType=Csv\nName=Old\nParams=p\n");
    // Starts without the environment flag; store definitions can be created and deleted all the
    // same.
    Start(false);
  }
};

TEST_F(StoreDefinitionTest, CreateRenameAndTheStoreTypeItNames) {
  InstElem& csv = StoreType(u"Csv");
  Values values;
  values.Text(u"name", u"Measurements")
      .Text(u"parameter", u"<a>1</a>")
      .Id(u"storetype", csv)
      .Text(u"protected", u"1");
  InstElem* created = Stores().CreateInstance(values.get());
  EXPECT_THAT(Read("stores.ini"), HasSubstr("[Measurements]"));
  EXPECT_THAT(Related(*created, u"storetype"), ElementsAre(&csv));
  EXPECT_EQ(Text(*created, u"parameter"), u"<a>1</a>");
  EXPECT_EQ(Text(*created, u"protected"), u"0");  // further initial values are ignored
  EXPECT_EQ(Stores().CountInstances(StringBase()), 2);
  // Key order, not order of creation: Measurements sorts before Old.
  EXPECT_THAT(Related(csv, u"storedefinitions"),
              ElementsAre(created, Stores().GetInstanceByKey(StringBase(u"Old"))));

  // A written name keeps the handle until the next refresh.
  Set(*created, u"name", u"Renamed");
  EXPECT_EQ(Text(*created, u"name"), u"Renamed");
  EXPECT_TRUE(Stores().IsInstanceValid(created));
  root().Refresh();
  // The refresh finds the definition under its new name and makes a new instance for it, so
  // handles taken before a rename do not survive.
  EXPECT_FALSE(Stores().IsInstanceValid(created));
  EXPECT_EQ(Text(*Stores().GetInstanceByKey(StringBase(u"Renamed")), u"parameter"), u"<a>1</a>");
}

TEST_F(StoreDefinitionTest, NamesThatCannotRoundTripAreRefusedBeforeAnythingIsWritten) {
  InstElem& csv = StoreType(u"Csv");
  const std::string before = Read("stores.ini");
  // Empty and blank names leave no key, since blanks around a key are ignored; a closing tag
  // inside the name would end the persistent key too early; Old is already taken.
  const std::u16string_view refused[] = {u"", u"  \t ", u"a</store_definition>", u"Old"};
  for (std::u16string_view name : refused) {
    SCOPED_TRACE(StringBase(name).toUtf8());
    Values values;
    values.Text(u"name", name).Text(u"parameter", u"").Id(u"storetype", csv);
    EXPECT_EQ(StatusOf([&] { Stores().CreateInstance(values.get()); }), DataCache::ErrNotAllowed);
    // Checked after each name, so a write followed by a failure would show here and not only in
    // the status.
    EXPECT_EQ(Read("stores.ini"), before);
  }
  InstElem& old = *Stores().GetInstanceByKey(StringBase(u"Old"));
  EXPECT_EQ(StatusOf([&] { Set(old, u"name", u"b</store_definition>x"); }),
            DataCache::ErrNotAllowed);
  EXPECT_EQ(StatusOf([&] { Set(old, u"name", u"   "); }), DataCache::ErrNotAllowed);
  EXPECT_EQ(Read("stores.ini"), before);
  EXPECT_EQ(Text(old, u"name"), u"Old");
  StringBase key;
  old.GetPersistentInstanceKey(key);
  // After the refused renames the persistent key still leads back to the same instance.
  EXPECT_EQ(&root().GetInstanceByPersistentKey(key), &old);
}

TEST_F(StoreDefinitionTest, ChannelsAndTheStoreTypeOfAnUnresolvableSource) {
  Write("stores.ini", "[Old]\nType=Csv\nName=Old\nParams=p\n[Lost]\nType=Gone\nName=Lost\n");
  root().Refresh();
  // Lost names the type Gone, which has no section in types.ini; the definition is listed
  // nevertheless.
  InstElem& lost = *Stores().GetInstanceByKey(StringBase(u"Lost"));
  zolhost::Attribute storeType(u"storetype");
  zolhost::Request request(&storeType);
  EXPECT_EQ(StatusOf([&] { lost.GetValues(DataCache::AttrValuesDa::FromHost(*request.get())); }),
            DataCache::ErrInvalidState);
  // The channel refuses inserting and deleting, while setting its length is accepted without an
  // error.
  uint32_t position = 1, count = 1;
  EXPECT_EQ(StatusOf([&] { lost.InsertInChannel(&storeType, &position, 1); }),
            DataCache::ErrNotAvailable);
  EXPECT_EQ(StatusOf([&] { lost.DeleteInChannel(&storeType, &position, &count); }),
            DataCache::ErrNotAvailable);
  lost.SetChannelLength(&storeType, &count);
  // Deletion must not depend on resolving the store type, or a definition left behind by its type
  // could never be removed.
  Stores().DeleteInstance(&lost);
  EXPECT_THAT(Read("stores.ini"), Not(HasSubstr("[Lost]")));
}

}  // namespace
