// The configuration model through the library's real exports, as the substitute host drives it.
#include <functional>
#include <string>
#include <vector>

#include "e2e_fixture.h"

using testing::ElementsAre;

namespace {

// Calls the exports one by one and pins down the status each gives before initialization, after
// it, and after the model is bound. The usual path is Initialize, then Bind, then a manager handle
// from its persistent key or from a listing, and at last Release on each handle the test obtained.
// Many tests preset an output with a recognizable value, so that a refused call which still writes
// to it is noticed. The manager serves as the main subject because it is a single instance that
// refuses changes.
class ModelExports : public ExportsTest {};

TEST_F(ModelExports, BeforeInitializeEntitiesAreMissingAndHandlesInvalid) {
  zolhost::Request handles;
  zolhost::OwnedString key(kManagerKey), empty;
  int32_t number = 0;
  // A pointer no operation may write over.
  Handle* const sentinel = reinterpret_cast<Handle*>(&number);
  // Starts out non-null, so that a call which merely clears the output on failure would be noticed
  // as well as one that stores a handle.
  Handle* out = sentinel;
  const std::pair<const char*, std::function<void(int32_t*)>> entityOperations[] = {
      {"LoadModel", [&](int32_t* st) { lib.LoadModel(driver, &model, nullptr, 1, st); }},
      {"SaveModel", [&](int32_t* st) { lib.SaveModel(driver, nullptr, nullptr, 0, st); }},
      {"CountInstances",
       [&](int32_t* st) {
         lib.CountInstances(driver, Element(u"store_type"), nullptr, &number, st);
       }},
      {"GetInstance",
       [&](int32_t* st) {
         lib.GetInstance(driver, Element(u"store_type"), nullptr, 0, 1, &number,
                         &handles.get()->values, st);
       }},
      {"CreateInstance",
       [&](int32_t* st) {
         lib.CreateInstance(driver, &out, nullptr, Element(u"store_type"), nullptr, st);
       }},
      {"GetInstanceByPersistentInstanceKey",
       [&](int32_t* st) { lib.GetInstanceByPersistentInstanceKey(driver, key.get(), &out, st); }},
  };
  for (const auto& [operation, call] : entityOperations)
    EXPECT_EQ(StatusOf(call), DataCache::ErrInvalidState) << operation;
  ExpectEveryHandleOperationReports(nullptr, DataCache::ErrInvalidInstance);

  // With the manager's key the same call gave ErrInvalidState above. An empty key gives
  // ErrNotFound instead, so it is judged before the state of the driver.
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              lib.GetInstanceByPersistentInstanceKey(driver, empty.get(), &out, st);
            }),
            DataCache::ErrNotFound);
  // The mode decides before the state does: 0 gave ErrInvalidState above, 1 is not available at
  // any rate, and an unknown mode such as 7 passes without a report.
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SaveModel(driver, nullptr, nullptr, 1, st); }),
            DataCache::ErrNotAvailable);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SaveModel(driver, nullptr, nullptr, 7, st); }),
            kUntouched);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.LoadModel(driver, &model, nullptr, 0, st); }),
            kUntouched);
  lib.Refresh(driver);
  EXPECT_EQ(out, sentinel);
  EXPECT_TRUE(model.declaredNamespaces().empty());
}

TEST_F(ModelExports, InitializeNeedsBothConfigurationFiles) {
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.Initialize(driver, st); }),
            DataCache::ErrNoConfiguration)
      << "no parameters were ever set";
  // Names the store-types file but no stores file; one of the two is not enough.
  zolhost::OwnedString withoutStores(u"<store_types>types.ini</store_types>");
  lib.SetParameter(driver, withoutStores.get(), nullptr);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.Initialize(driver, st); }),
            DataCache::ErrNoConfiguration);
  // The root exists all the same: the model can still be bound.
  Bind();
  EXPECT_EQ(Count(u"data_store_manager"), 1);
}

TEST_F(ModelExports, LoadModelBindsOnlyInModeOneAndOnlyOnce) {
  Initialize();
  // These modes are ignored without an error, so kUntouched does not prove that a model was bound.
  // The counts and the declared namespaces below do.
  for (int32_t mode : {0, 2, -1}) {
    EXPECT_EQ(StatusOf([&](int32_t* st) { lib.LoadModel(driver, &model, nullptr, mode, st); }),
              kUntouched);
  }
  EXPECT_EQ(Count(u"data_store_manager"), 0) << "nothing bound: the fallback entity answers";
  EXPECT_TRUE(model.declaredNamespaces().empty());

  Bind();
  EXPECT_THAT(model.declaredNamespaces(),
              ElementsAre(u"http://zol.invalid/DataModels/ZOL/Config/1_0"));
  EXPECT_EQ(Count(u"data_store_manager"), 1);
  EXPECT_GT(Count(u"store_type"), 0) << "the default store types of a fresh store-types file";

  // A second model is refused as long as the first is bound, and the refusal must not leave
  // references on the elements of the rejected model.
  zolhost::Model second;
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.LoadModel(driver, &second, nullptr, 1, st); }),
            DataCache::ErrDuplicateEntity);
  for (const auto& element : second.elements()) EXPECT_EQ(element->references(), 0u);
  // A null model gives ErrNoModel even though one is already bound, so the pointer is checked
  // before the duplicate.
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.LoadModel(driver, nullptr, nullptr, 1, st); }),
            DataCache::ErrNoModel);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SaveModel(driver, nullptr, nullptr, 0, st); }),
            kUntouched);
}

TEST_F(ModelExports, ManagerIsFoundByItsPersistentKeyBeforeAnyListing) {
  Initialize();
  Bind();
  // The blanks around the number are accepted in a key passed in. The key read back from the
  // handle is in the plain form of kManagerKey.
  Handle* handle = ManagerHandle(u"<data_store_manager> 1 </data_store_manager>");
  ASSERT_NE(handle, nullptr);
  zolhost::OwnedString key;
  EXPECT_EQ(
      StatusOf([&](int32_t* st) { lib.GetPersistentInstanceKey(driver, handle, key.get(), st); }),
      kUntouched);
  EXPECT_EQ(key.view(), kManagerKey);
  // Attribute names are matched without regard to letter case, as the spellings Version and NAME
  // show.
  EXPECT_THAT(Read(handle, u"Version"), ElementsAre(u"1.0.1"));
  EXPECT_THAT(Read(handle, u"NAME"), ElementsAre(u"Data store manager"));
  // The relation lists the store types of the fresh store-types file.
  zolhost::Attribute relation(u"storetypes");
  zolhost::Request storeTypes(&relation, 1, 1000);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.GetValues(driver, handle, storeTypes.get(), st); }),
            kUntouched);
  EXPECT_FALSE(storeTypes.handles().empty());
  for (Handle* storeType : storeTypes.handles()) storeType->Release();

  // Well-formed markup with a known entity name is not enough: no store type answers to this key,
  // and the output stays null.
  zolhost::OwnedString unknown(u"<store_type>1</store_type>");
  Handle* none = nullptr;
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              lib.GetInstanceByPersistentInstanceKey(driver, unknown.get(), &none, st);
            }),
            DataCache::ErrInvalidInstance);
  EXPECT_EQ(none, nullptr);
  handle->Release();
}

TEST_F(ModelExports, ListingWindowsOverTheManager) {
  Initialize();
  Bind();
  zol::AppElement* manager = Element(u"data_store_manager");
  // A positive handles value is the number of handles expected. With -1 the container must still
  // hold its earlier text, and with 0, used for the error rows, the container is not looked at.
  struct Case {
    int32_t start, maxCount;
    int32_t status, position, handles;
  };
  // With one manager, a start of 0 gives position 0 and one handle. A start of 9 lies past the end
  // and gives position 1, the count, not 9. A maximum of zero or less and a negative start are
  // errors that leave position at its preset -7.
  const Case cases[] = {
      {0, 10, kUntouched, 0, 1},
      {1, 10, kUntouched, 1, -1},  // at the end: position = count, container untouched
      {9, 1, kUntouched, 1, -1},
      {0, 0, DataCache::ErrOutOfMemory, -7, 0},
      {0, -3, DataCache::ErrOutOfMemory, -7, 0},
      {-1, 1, DataCache::ErrOutOfRange, -7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " max " << c.maxCount);
    zolhost::Request list;
    list.SetStrings({u"before"});
    int32_t position = -7;
    EXPECT_EQ(StatusOf([&](int32_t* st) {
                lib.GetInstance(driver, manager, nullptr, c.start, c.maxCount, &position,
                                &list.get()->values, st);
              }),
              c.status);
    EXPECT_EQ(position, c.position);
    if (c.handles < 0) {
      EXPECT_THAT(list.strings(), ElementsAre(u"before"));
    } else if (c.handles > 0) {
      const auto handles = list.handles();
      ASSERT_EQ(handles.size(), static_cast<std::size_t>(c.handles));
      EXPECT_THAT(Read(handles[0], u"description"), ElementsAre(u"ZOL data store manager"));
      for (Handle* handle : handles) handle->Release();
    }
  }
}

TEST_F(ModelExports, MakeInternStopsAtTheFirstUnknownAttribute) {
  Initialize();
  Bind();
  Handle* handle = ManagerHandle();
  // The manager has no alias, although store types do. Placing it in the middle shows that
  // requests before the unknown attribute are filled and those after it are not reached.
  zolhost::Attribute name(u"name"), alias(u"alias"), version(u"version");
  zolhost::Request first(&name), second(&alias), third(&version);
  zol::AttrValues* requests[] = {first.get(), second.get(), third.get()};
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.MakeIntern(driver, handle, 3, requests, st); }),
            DataCache::ErrUnknownAttribute);
  EXPECT_THAT(first.strings(), ElementsAre(u"Data store manager"));
  EXPECT_TRUE(third.strings().empty());
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.MakeIntern(driver, handle, -1, requests, st); }),
            DataCache::ErrOutOfRange);
  // With a count of zero there is nothing to read, so a null array is accepted.
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.MakeIntern(driver, handle, 0, nullptr, st); }),
            kUntouched);
  handle->Release();
}

TEST_F(ModelExports, ManagerRefusesChangesButStaysValid) {
  Initialize();
  Bind();
  Handle* handle = ManagerHandle();
  const auto statuses = HandleOperations(handle);
  // The rows follow the order in which the operations are run. IsInstanceIdValid comes after
  // DeleteInstance, so its Ok proves that the refused deletion left the handle usable.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"MakeExtern", DataCache::ErrNotAllowed},
      {"MakeIntern", kUntouched},
      {"DeleteInstance", DataCache::ErrNotAllowed},
      {"IsInstanceIdValid", DataCache::Ok},
      {"GetValues", kUntouched},
      {"SetValues", DataCache::ErrNotAllowed},
      {"CountValues", kUntouched},
      {"SetChannelLength", DataCache::ErrNotAllowed},
      {"InsertInChannel", DataCache::ErrNotAllowed},
      {"DeleteInChannel", DataCache::ErrNotAllowed},
      {"GetPersistentInstanceKey", kUntouched},
  };
  // Has to stop the test on a mismatch, because the loop below indexes both lists with the same
  // counter.
  ASSERT_EQ(statuses.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(statuses[i].first, expected[i].first);
    EXPECT_EQ(statuses[i].second, expected[i].second) << expected[i].first;
  }
  handle->Release();
}

TEST_F(ModelExports, HostPointerFailureIsCaughtByTheHost) {
  Initialize();
  Bind();
  Handle* handle = ManagerHandle();
  bool caught = false;
  // Without a host pointer the call reports by throwing an error code instead of through a status.
  // The exception has to cross the library boundary with its type intact, or the handler does not
  // match.
  try {
    handle->GetHostPointer();
  } catch (DataCache::cErrCodeDa code) {
    caught = code == DataCache::ErrNoHostPointer;
  }
  EXPECT_TRUE(caught);
  int marker = 0;
  handle->SetHostPointer(&marker);
  EXPECT_EQ(handle->GetHostPointer(), &marker);
  handle->Release();
}

TEST_F(ModelExports, SecondInitializeReleasesTheFirstModel) {
  Initialize();
  Bind();
  // Kept across the second Initialize on purpose. The host's reference keeps the object alive, so
  // it can still be passed in and released, although it no longer names an instance.
  Handle* old = ManagerHandle();
  Initialize();
  for (const auto& element : model.elements())
    EXPECT_EQ(element->references(), 0u) << "first root leaked";
  ExpectEveryHandleOperationReports(old, DataCache::ErrInvalidInstance);

  Bind();  // the new root binds afresh
  Handle* fresh = ManagerHandle();
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.IsInstanceIdValid(driver, fresh, st); }),
            DataCache::Ok);
  // Binding the new root must not bring the old handle back to life, even though both were
  // obtained with the same manager key.
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.IsInstanceIdValid(driver, old, st); }),
            DataCache::ErrInvalidInstance);
  old->Release();
  fresh->Release();
}

// A whole host session; the fixture checks afterwards that every host array came back.
TEST_F(ModelExports, WholeSessionLeavesNothingBehind) {
  Initialize();
  Bind();
  zolhost::Request list;
  int32_t position = -1;
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              lib.GetInstance(driver, Element(u"data_store_manager"), nullptr, 0, 5, &position,
                              &list.get()->values, st);
            }),
            kUntouched);
  std::vector<Handle*> handles = list.handles();
  ASSERT_EQ(handles.size(), 1u);
  // A second handle to the same manager, this time obtained by key instead of by listing.
  handles.push_back(ManagerHandle());
  EXPECT_THAT(Read(handles[0], u"name"), ElementsAre(u"Data store manager"));
  EXPECT_THAT(Read(handles[1], u"version"), ElementsAre(u"1.0.1"));
  zolhost::Attribute relation(u"storetypes");
  int32_t count = -1;
  EXPECT_EQ(
      StatusOf([&](int32_t* st) { lib.CountValues(driver, handles[0], &relation, &count, st); }),
      kUntouched);
  // The relation of the manager and the count over the entity must agree on the number of store
  // types.
  EXPECT_EQ(count, Count(u"store_type"));
  EXPECT_GT(count, 0);
  lib.Refresh(driver);
  EXPECT_EQ(StatusOf([&](int32_t* st) { lib.IsInstanceIdValid(driver, handles[1], st); }),
            DataCache::Ok);

  session.EndDriverObject();
  driver = nullptr;
  for (const auto& element : model.elements()) {
    EXPECT_EQ(element->references(), 0u);
    EXPECT_EQ(element->unbalancedReleases(), 0);
  }
  // The host may release its handles after the driver object has ended. Both name the manager, yet
  // each returns 0, so each one carries a reference count of its own.
  for (Handle* handle : handles) EXPECT_EQ(handle->Release(), 0u);
  list.Clear();
}

}  // namespace
