// One whole host session over all four entities: creating, changing, listing and deleting
// instances, then ending the driver object. The fixture checks afterwards that every array the
// host handed out came back.
#include <string>
#include <vector>

#include "e2e_fixture.h"

using testing::ElementsAre;

namespace {

using zolhost::kFileFilter;
using zolhost::kStoreDefinition;
using zolhost::kStoreType;

// Drives the library as a host does and checks the outcome twice, through handles and in the
// configuration files on disk. Each test writes the store-types and stores files first, calls
// Start, and then works on handles it gets by creating, finding or listing instances. The tests
// share the fixture's driver, model and session, so the one that ends the driver object sets
// driver to null and the one that swaps objects puts the first back. A result of kUntouched means
// the call reported nothing, while refusals are checked as DataCache codes.
class HostSession : public ExportsTest {};

TEST_F(HostSession, CreatesChangesAndDeletesEveryKindOfInstance) {
  const std::string module = ZOL_PLUGIN_MODULE;
  WriteTypes("[Kept]\ntype=Kept\nPlugIn=" + module + "\nFileFilter=Kept files|*.kpt|\nIcon=\"" +
             module + "\" ICONFILE 7\n");
  WriteStores("[K1]\nType=Kept\nName=K1\nParams=kept\n");
  Start(Settings().Env());
  Handle* manager = Keep(ManagerHandle());

  InitialValues typeValues;
  typeValues.Text(u"name", u"Session")
      .Text(u"filepath", Utf16(module))
      .Text(u"description", u"made in the session");
  const auto [typeStatus, type] = Create(kStoreType, typeValues);
  ASSERT_EQ(typeStatus, kUntouched);
  EXPECT_EQ(Write(type, u"alias", {u"Session alias"}), kUntouched);
  EXPECT_EQ(Text(type, u"version"), u"11.0.1");
  // The type was created without an icon, so there is no value to count. Once iconfile names
  // resource 7 of the plug-in module, reading icon gives the same bytes as the tiny icon file.
  EXPECT_EQ(CountValues(type, u"icon"), 0);
  EXPECT_EQ(Write(type, u"iconfile", {Utf16("\"" + module + "\" ICONFILE 7")}), kUntouched);
  Query icon(u"icon", 1, 1000);
  EXPECT_EQ(Get(type, icon), kUntouched);
  EXPECT_EQ(icon.bytes(), ReadBytes(ZOL_TINY_ICON));

  InitialValues filterValues;
  filterValues.Text(u"extension", u"ses").Text(u"description", u"Session files");
  // The owner is passed as a handle, so the type has to exist before its filter and its store
  // definition can be created.
  filterValues.Id(u"storetype", type);
  const auto [filterStatus, filter] = Create(kFileFilter, filterValues);
  ASSERT_EQ(filterStatus, kUntouched);
  EXPECT_EQ(WriteHandles(type, u"defaultfilefilter", {filter}), kUntouched);
  EXPECT_TRUE(ReadHandles(type, u"defaultfilefilter").front()->IsEqual(filter));

  InitialValues storeValues;
  storeValues.Text(u"name", u"Run").Text(u"parameter", u"first").Id(u"storetype", type);
  const auto [storeStatus, store] = Create(kStoreDefinition, storeValues);
  ASSERT_EQ(storeStatus, kUntouched);
  EXPECT_EQ(Write(store, u"parameter", {u"second"}), kUntouched);
  EXPECT_EQ(Write(store, u"name", {u"Run 2"}), kUntouched);
  zolhost::Request values;
  int32_t position = -1;
  // Two store types exist here, Kept and Session. A window starting at 1 with room for one
  // therefore yields a single handle and reports position 1.
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              lib.GetInstance(driver, Element(kStoreType), nullptr, 1, 1, &position,
                              &values.get()->values, st);
            }),
            kUntouched);
  for (Handle* handle : values.handles()) Keep(handle);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(ReadHandles(manager, u"storetypes").size(), 2u);
  Refresh();
  EXPECT_EQ(Count(kStoreDefinition), 2);
  EXPECT_EQ(Count(kFileFilter), 2);

  // The rename followed by Refresh leaves the handle from creation unusable, so the definition is
  // looked up again under its new name before it is deleted.
  Handle* renamed = Find(kStoreDefinition, u"name", u"Run 2");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(Delete(renamed), kUntouched);
  EXPECT_EQ(Delete(filter), kUntouched);
  // Deleting the filter must also clear the type's reference to it. This is checked before the
  // type is deleted, while its section can still be read.
  EXPECT_EQ(Types().value("Session", "DefaultFileFilter"), "");
  EXPECT_EQ(Delete(type), kUntouched);
  EXPECT_THAT(Types().sections(), ElementsAre("Kept"));
  EXPECT_THAT(Stores().sections(), ElementsAre("K1"));

  // Reads that leave handles and arrays with the host, and a driver object ended with them out.
  Handle* kept = Find(kStoreType, u"name", u"Kept");
  ASSERT_NE(kept, nullptr);
  ReadHandles(kept, u"filefilters");
  ReadHandles(kept, u"storedefinitions");
  Query keptIcon(u"icon", 1, 1000);
  EXPECT_EQ(Get(kept, keptIcon), kUntouched);
  session.EndDriverObject();
  driver = nullptr;
  // The host still holds handles and arrays at this point. Ending the driver object must give back
  // the references it took on the model's elements, and no more than those.
  for (const auto& element : model.elements()) {
    EXPECT_EQ(element->references(), 0u) << Utf8(element->name());
    EXPECT_EQ(element->unbalancedReleases(), 0);
  }
}

TEST_F(HostSession, HandlesOfAnotherDriverObjectAreNotItsOwn) {
  WriteTypes(StoreTypeSection("Alpha", "/opt/alpha.dll", "FileFilter=A files|*.a|\n"));
  WriteStores(Source("S1", "Alpha"));
  Start(Settings().Env());
  Handle* type = Type(u"Alpha");
  // The order matters below: foreign[0] is the store type, foreign[1] its file filter and the last
  // one the store definition.
  const std::vector<Handle*> foreign = {type, ReadHandles(type, u"filefilters").at(0),
                                        Named(kStoreDefinition, u"S1")};
  const std::u16string typeKey = Key(type);

  // A second driver object on the same files; the fixture's calls go to it for a while.
  zol::Driver* first = driver;
  ASSERT_EQ(StatusOf([&](int32_t* st) { lib.CreateDriverObject(&driver, st); }), DataCache::Ok);
  Start(Settings().Env());
  // Taken after Start, so that between these copies and the comparison at the end lie only calls
  // that are expected to be refused.
  const std::string types = ReadBytes(TypesFile()), stores = ReadBytes(StoresFile());
  for (Handle* handle : foreign)
    ExpectEveryHandleOperationReports(handle, DataCache::ErrInvalidInstance);
  int32_t status = kUntouched;
  EXPECT_EQ(ByKey(typeKey, &status), nullptr);
  EXPECT_EQ(status, DataCache::ErrInvalidInstance) << "store-type keys belong to one driver object";

  // A foreign store type makes a creation fail with ErrNotAllowed, while a foreign filter written
  // to the object's own Alpha gives ErrInvalidInstance.
  InitialValues store;
  store.Text(u"name", u"New").Text(u"parameter", u"p").Id(u"storetype", foreign[0]);
  EXPECT_EQ(Create(kStoreDefinition, store).first, DataCache::ErrNotAllowed);
  InitialValues filter;
  filter.Text(u"extension", u"b").Text(u"description", u"B files").Id(u"storetype", foreign[0]);
  EXPECT_EQ(Create(kFileFilter, filter).first, DataCache::ErrNotAllowed);
  EXPECT_EQ(WriteHandles(Type(u"Alpha"), u"defaultfilefilter", {foreign[1]}),
            DataCache::ErrInvalidInstance);
  EXPECT_EQ(ReadBytes(TypesFile()), types);
  EXPECT_EQ(ReadBytes(StoresFile()), stores);

  // The second object is deleted while driver still points to it. The first one is then put back,
  // and its handles must have survived the other's whole life.
  lib.DeleteDriverObject(driver);
  driver = first;
  for (Handle* handle : foreign) EXPECT_TRUE(Valid(handle));
}

TEST_F(HostSession, AHostOutOfStorageGetsNoValuesAndLosesNothing) {
  const std::string module = ZOL_PLUGIN_MODULE;
  WriteTypes(StoreTypeSection("Alpha", module,
                              "FileFilter=A files|*.a;*.b|\nIcon=\"" + module + "\" ICONFILE 7\n"));
  WriteStores(Source("S1", "Alpha"));
  Start();
  Handle* type = Type(u"Alpha");
  Handle* filter = ReadHandles(type, u"filefilters").at(0);
  Handle* store = Named(kStoreDefinition, u"S1");
  Handle* manager = Keep(ManagerHandle());
  // Identifiers report the failure (no handle is left behind); a text or the icon's bytes come
  // back as no value.
  struct Case {
    Handle* handle;
    std::u16string_view attribute;
    int32_t status;
  };
  // For texts and icon bytes the status alone does not show the failure, which is why the loop
  // also checks that the data pointer is null.
  const Case cases[] = {
      {type, u"filefilters", DataCache::ErrOutOfMemory},
      {type, u"storedefinitions", DataCache::ErrOutOfMemory},
      {manager, u"storetypes", DataCache::ErrOutOfMemory},
      {type, u"name", kUntouched},
      {type, u"icon", kUntouched},
      {type, u"manager", DataCache::ErrOutOfMemory},
      {filter, u"storetype", DataCache::ErrOutOfMemory},
      {filter, u"extension", kUntouched},
      {store, u"storetype", DataCache::ErrOutOfMemory},
      {store, u"parameter", kUntouched},
  };
  for (const auto& [handle, attribute, status] : cases) {
    SCOPED_TRACE(Utf8(attribute));
    Query query(attribute, 1, 1000);
    // Counted after the query is built, so its own storage is part of the baseline and a
    // difference can only come from the failed read.
    const std::size_t live = zolhost::LiveAllocations();
    zolhost::FailNextAllocations(1);
    EXPECT_EQ(Get(handle, query), status);
    // Switches the failure off again, in case the read did not use it up, so that the second query
    // runs with working storage.
    zolhost::FailNextAllocations(0);
    EXPECT_EQ(query.request.values().values.data, nullptr);
    EXPECT_EQ(zolhost::LiveAllocations(), live);
    Query again(attribute, 1, 1000);
    EXPECT_EQ(Get(handle, again), kUntouched) << "the next read works";
    for (Handle* found : again.request.handles()) Keep(found);
  }
}

}  // namespace
