// Deleting a store type: what goes with it, in which order, and that a refused deletion changes
// nothing anywhere.
#include <gmock/gmock.h>

#include "entities_fixture.h"

using DataCache::InstElem;
using orv::plinth::StringBase;
using testing::HasSubstr;
using testing::Not;

namespace {

// Checks that deleting a store type also removes its file filters and the store definitions that
// name it, and that a refused deletion removes nothing. Each test puts its ini texts in place,
// calls Start and then works on the entities, so results can be compared in two places: the text
// of the files and the validity of instances fetched earlier. Some tests rewrite types.ini after
// Start to play another process. In the text below, Csv has two filter pairs and Old has one,
// which gives the expected filter counts.
constexpr char kTypes[] =
    "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|Text|*.txt|\n"
    "DefaultFileFilter=*.csv\n"
    "[Old]\ntype=Old\nPlugIn=o.dll\nFileFilter=Old files|*.old|\n";
// M1 and M4 belong to Csv and Old, M2 names a store type that has no section.
constexpr char kStores[] =
    "[M1]\nType=Csv\nName=M1\nParams=a\n"
    "[M2]\nType=Gone\nName=M2\nParams=b\n"
    "[M4]\nType=Old\nName=M4\nParams=d\n";

class StoreTypeDeletionTest : public EntityFilesTest {
 protected:
  // Writes the common texts only and leaves Start to the tests, so that a test can replace or
  // extend a file first.
  void SetUp() override {
    EntityFilesTest::SetUp();
    Write("types.ini", kTypes);
    Write("stores.ini", kStores);
  }
  // The definitions in these files have the same text as section and as Name, so one spelling
  // serves for both.
  InstElem& StoreNamed(std::u16string_view name) {
    return *Stores().GetInstanceByKey(StringBase(name));
  }
};

TEST_F(StoreTypeDeletionTest, TakesItsFileFiltersAndStoreDefinitionsOnly) {
  Start();
  InstElem& csv = StoreType(u"Csv");
  // The filters are collected before the deletion, because afterwards the store type can no longer
  // be asked for them.
  const auto csvFilters = Related(csv, u"filefilters");
  const auto oldFilters = Related(StoreType(u"Old"), u"filefilters");
  ASSERT_EQ(csvFilters.size(), 2u);
  InstElem& m1 = StoreNamed(u"M1");

  StoreTypes().DeleteInstance(&csv);
  EXPECT_FALSE(StoreTypes().IsInstanceValid(&csv));
  for (InstElem* filter : csvFilters) EXPECT_FALSE(FileFilters().IsInstanceValid(filter));
  for (InstElem* filter : oldFilters) EXPECT_TRUE(FileFilters().IsInstanceValid(filter));
  EXPECT_FALSE(Stores().IsInstanceValid(&m1));
  EXPECT_THAT(Read("types.ini"), Not(HasSubstr("[Csv]")));
  const std::string stores = Read("stores.ini");
  EXPECT_THAT(stores, Not(HasSubstr("[M1]")));
  // M2 names a type that does not exist. It must not be swept up along with the definitions of
  // Csv.
  EXPECT_THAT(stores, HasSubstr("[M2]"));
  EXPECT_THAT(stores, HasSubstr("[M4]"));
  EXPECT_EQ(StatusOf([&] { StoreTypes().DeleteInstance(&csv); }), DataCache::ErrInvalidInstance);
}

TEST_F(StoreTypeDeletionTest, ARefusedDeletionLeavesBothFilesAndTheModel) {
  Start();
  InstElem& csv = StoreType(u"Csv");
  const auto filters = Related(csv, u"filefilters");
  InstElem& m1 = StoreNamed(u"M1");
  // The file is locked only after the model has been read, so the refusal comes from the deletion
  // itself. Stores and filters must still be untouched at that point, which is why the whole text
  // of both files is compared.
  MakeReadOnly("types.ini");

  EXPECT_EQ(StatusOf([&] { StoreTypes().DeleteInstance(&csv); }), DataCache::ErrNotAllowed);
  EXPECT_EQ(Read("types.ini"), kTypes);
  EXPECT_EQ(Read("stores.ini"), kStores);
  EXPECT_TRUE(StoreTypes().IsInstanceValid(&csv));
  for (InstElem* filter : filters) EXPECT_TRUE(FileFilters().IsInstanceValid(filter));
  EXPECT_TRUE(Stores().IsInstanceValid(&m1));
}

TEST_F(StoreTypeDeletionTest, AStoreTypeOfTheAdditionalFileIsNotDeleted) {
  Write("extra.ini", "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\nFileFilter=Easy|*.ez|\n");
  Write("stores.ini", std::string(kStores) + "[E1]\nType=Easy\nName=E1\nParams=e\n");
  const std::string stores = Read("stores.ini");
  Start(true, {}, true);
  InstElem& easy = StoreType(u"Easy");
  // Makes sure the type really has a store definition, E1, that a deletion carried too far would
  // remove.
  EXPECT_EQ(Stores().GetStoresOfType(StringBase(u"Easy")).size(), 1u);

  EXPECT_EQ(StatusOf([&] { StoreTypes().DeleteInstance(&easy); }), DataCache::ErrNotAllowed);
  EXPECT_EQ(Read("stores.ini"), stores);
  EXPECT_THAT(Read("extra.ini"), HasSubstr("[Easy]"));
  EXPECT_TRUE(StoreTypes().IsInstanceValid(&easy));
}

TEST_F(StoreTypeDeletionTest, AStaleStoreTypeOwnsNoStoreDefinitions) {
  Start();
  InstElem& old = StoreType(u"Old");
  const auto oldFilters = Related(old, u"filefilters");
  // Another process removes the section of Old: the instance now reads an empty name, and so
  // does the store type of M4 and of M2.
  Write("types.ini",
        "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|Text|*.txt|\n");
  EXPECT_EQ(Text(old, u"name"), u"");

  // The section is already gone from the file, yet the deletion succeeds and takes the filters
  // fetched earlier. Matching store definitions by the empty name would hit M2 and M4, whose types
  // read empty too, so all three definitions must survive.
  StoreTypes().DeleteInstance(&old);
  EXPECT_FALSE(StoreTypes().IsInstanceValid(&old));
  for (InstElem* filter : oldFilters) EXPECT_FALSE(FileFilters().IsInstanceValid(filter));
  EXPECT_EQ(Read("stores.ini"), kStores);
  EXPECT_EQ(Stores().CountInstances(StringBase()), 3);
  EXPECT_TRUE(Stores().GetStoresOfType(StringBase()).empty());
}

TEST_F(StoreTypeDeletionTest, ASectionWithoutItsTypeKeyTakesItsStoreDefinitionsWithIt) {
  Write("types.ini", std::string(kTypes) + "[Untyped]\nPlugIn=u.dll\n");
  // The type is spelled in another case than the section, so the definition is found only if the
  // comparison ignores case.
  Write("stores.ini", std::string(kStores) + "[M5]\nType=untyped\nName=M5\nParams=e\n");
  Start();
  InstElem& untyped = StoreType(u"Untyped");
  // The name is empty as in the stale case above, but here the section exists and its name still
  // links M5 to the store type.
  EXPECT_EQ(Text(untyped, u"name"), u"");
  InstElem& m5 = StoreNamed(u"M5");
  EXPECT_THAT(Related(untyped, u"storedefinitions"), testing::ElementsAre(&m5));

  StoreTypes().DeleteInstance(&untyped);
  // The extra sections were appended at the end, so removing them must give back exactly the
  // original texts.
  EXPECT_EQ(Read("types.ini"), kTypes);
  EXPECT_EQ(Read("stores.ini"), kStores);
  EXPECT_FALSE(Stores().IsInstanceValid(&m5));
  // Reads everything again: Csv and Old, and M1, M2 and M4, are what should be left, with nothing
  // deleted coming back.
  root().Refresh();
  EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 2);
  EXPECT_EQ(Stores().CountInstances(StringBase()), 3);
}

TEST_F(StoreTypeDeletionTest, AnExternalEditMeetsTheDeletion) {
  Start();
  InstElem& csv = StoreType(u"Csv");
  // Holds both filters from before the edit, including the Text one that the store type will no
  // longer list when it is deleted.
  const auto filters = Related(csv, u"filefilters");
  ASSERT_EQ(filters.size(), 2u);
  // The Text pair goes from the file behind the driver's back: the store type no longer lists
  // that filter, but the filter must not outlive its store type.
  Write("types.ini",
        "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|\n"
        "[Old]\ntype=Old\nPlugIn=o.dll\nFileFilter=Old files|*.old|\n");
  EXPECT_EQ(Related(csv, u"filefilters").size(), 1u);
  StoreTypes().DeleteInstance(&csv);
  for (InstElem* filter : filters) EXPECT_FALSE(FileFilters().IsInstanceValid(filter));
  root().Refresh();
  // Only the filter of Old remains in the file.
  EXPECT_EQ(FileFilters().CountInstances(StringBase()), 1);
}

}  // namespace
