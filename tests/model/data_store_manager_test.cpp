// Binding the host's model and the data store manager it brings.
#include <gmock/gmock.h>
#include <zolhost/requests.h>

#include "model/data_store_manager.h"
#include "model/model_binding.h"
#include "model/to_plugin_instance.h"
#include "model_fixture.h"

using DataCache::AttrValuesDa;
using orv::plinth::StringBase;
using testing::ElementsAre;

namespace {

// Checks how a root takes over the elements of a host model, and how the data store manager
// answers host requests. The binding tests call BindModel and then compare the root's entities and
// the reference counts of the elements, also after a binding that stopped halfway. The other tests
// register the manager by hand next to a list entity and pass requests to its one instance through
// GetValues, SetValues and CountValues. Errors arrive as thrown codes, which StatusOf turns into
// values to compare.
class BindingTest : public ModelTest {};

TEST_F(BindingTest, BindsTheFourEntitiesUnderTheDeclaredNamespace) {
  zolhost::Model model;
  {
    // The root lives in a block of its own inside the model's lifetime, so that the loop after the
    // block can see its references given back.
    ModelRoot root{QuietEnv()};
    DataCache::BindModel(root, &model);
    EXPECT_THAT(model.declaredNamespaces(),
                ElementsAre(u"http://zol.invalid/DataModels/ZOL/Config/1_0"));
    for (const auto& element : model.elements()) {
      SCOPED_TRACE(StringBase(element->name()).toUtf8());
      EXPECT_EQ(root.LookupEntity(element->name()).GetApplicationElement(), element.get());
      // The data store manager's instance holds a reference of its own.
      EXPECT_EQ(element->references(), element->name() == zolhost::kDataStoreManager ? 2u : 1u);
    }
    EXPECT_EQ(root.LookupEntity(zolhost::kDataStoreManager).CountInstances(StringBase()), 1);
    // Store types come from the configuration, which a root without source manager has not.
    DataCache::EntityElem& storeTypes = root.LookupEntity(zolhost::kStoreType);
    EXPECT_EQ(StatusOf([&] { storeTypes.CountInstances(StringBase()); }),
              DataCache::ErrNoConfiguration);
  }
  for (const auto& element : model.elements()) EXPECT_EQ(element->references(), 0u);
}

// The second model brings names the root already has. Binding fails before any of its elements
// gains a reference, and the root keeps pointing at the first model's elements.
TEST_F(BindingTest, SecondBindingStopsAtTheFirstName) {
  zolhost::Model first, second;
  ModelRoot root{QuietEnv()};
  DataCache::BindModel(root, &first);
  EXPECT_EQ(StatusOf([&] { DataCache::BindModel(root, &second); }), DataCache::ErrDuplicateEntity);
  for (const auto& element : second.elements()) EXPECT_EQ(element->references(), 0u);
  EXPECT_EQ(root.LookupEntity(zolhost::kStoreType).GetApplicationElement(),
            first.element(zolhost::kStoreType));
}

// One of the four elements is missing here. The file filter is bound before the gap is noticed and
// stays bound; the store type comes after it in the binding order and is left out, although the
// model has it.
TEST_F(BindingTest, ModelWithoutAnElementKeepsWhatWasBound) {
  zolhost::Model partial({zolhost::kDataStoreManager, zolhost::kFileFilter, zolhost::kStoreType});
  ModelRoot root{QuietEnv()};
  EXPECT_EQ(StatusOf([&] { DataCache::BindModel(root, &partial); }), DataCache::ErrEntityNotFound);
  EXPECT_EQ(root.LookupEntity(zolhost::kFileFilter).GetApplicationElement(),
            partial.element(zolhost::kFileFilter));
  // Looking up a name that was not bound does not throw: it gives the object that also answers for
  // other unregistered names.
  EXPECT_EQ(&root.LookupEntity(zolhost::kStoreType), &root.LookupEntity(u""));
  EXPECT_EQ(partial.element(zolhost::kStoreType)->references(), 0u);
  // The root already holds some names, so getting ErrNoModel rather than ErrDuplicateEntity shows
  // that the null model is noticed first.
  EXPECT_EQ(StatusOf([&] { DataCache::BindModel(root, nullptr); }), DataCache::ErrNoModel);
}

// The data store manager with a store-type entity of three instances beside it.
class DataStoreManagerTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    root.RegisterEntity(StringBase(u"data_store_manager"),
                        std::make_unique<DataCache::E_DATA_STORE_MANAGER>(&root, &element));
    manager = &root.LookupEntity(u"data_store_manager");
    instance = manager->GetInstances(StringBase())[0];
    // Registered after the manager, so the relation can count these three only by looking the
    // entity up later than the manager's construction.
    storeTypes = &AddListEntity(root, u"store_type", 3);
  }

  // Declared before the root because the manager is given its address: members are destroyed in
  // reverse order, so the root goes first.
  zolhost::Element element{u"data_store_manager"};
  // The spellings mix upper and lower case on purpose, since attribute names are matched without
  // regard to case.
  zolhost::Attribute name{u"Name"}, version{u"Version"}, description{u"DESCRIPTION"},
      relation{u"StoreTypes"}, attributes{u"instance_attributes"}, unknown{u"alias"};
  ModelRoot root{QuietEnv()};
  // These three point into what the root owns and are valid only as long as it lives.
  DataCache::EntityElem* manager = nullptr;
  DataCache::InstElem* instance = nullptr;
  ListEntity* storeTypes = nullptr;
};

TEST_F(DataStoreManagerTest, FixedTextsInAnyLetterCase) {
  struct Case {
    zolhost::Attribute* attribute;
    std::u16string_view text;
  };
  const Case cases[] = {{&name, u"Data store manager"},
                        {&version, u"1.0.1"},
                        {&description, u"ZOL data store manager"}};
  for (const Case& c : cases) {
    zolhost::Request request(c.attribute);
    instance->GetValues(AttrValuesDa::FromHost(*request.get()));
    EXPECT_THAT(request.strings(), ElementsAre(c.text));
    EXPECT_EQ(instance->CountValues(c.attribute), 1);
    // The request now carries the very text that was read; writing back even an unchanged value is
    // refused.
    EXPECT_EQ(StatusOf([&] { instance->SetValues(AttrValuesDa::FromHost(*request.get())); }),
              DataCache::ErrNotAllowed);
  }
}

TEST_F(DataStoreManagerTest, StoreTypesRelationListsTheStoreTypeEntity) {
  EXPECT_EQ(instance->CountValues(&relation), 3);
  // Asks for up to 10 values from position 2, counted from 1. Of three instances that leaves the
  // second and third, all[1] and all[2]; asking for more than there are is no error.
  zolhost::Request request(&relation, 2, 10);
  instance->GetValues(AttrValuesDa::FromHost(*request.get()));
  std::vector<void*> named;
  for (auto* handle : request.handles()) {
    // The instance is taken from the handle before Release, as the handle may be gone afterwards.
    // Each handle handed out carries a reference that the receiver has to give back.
    named.push_back(handle->GetInstanceElement());
    handle->Release();
  }
  const auto all = storeTypes->GetInstances(StringBase());
  EXPECT_THAT(named, ElementsAre(all[1], all[2]));

  // A start position beyond the end, 5 of 3, is an error, unlike a count that is too large.
  zolhost::Request beyond(&relation, 5, 1);
  EXPECT_EQ(StatusOf([&] { instance->GetValues(AttrValuesDa::FromHost(*beyond.get())); }),
            DataCache::ErrOutOfRange);
  // Writes to the relation are accepted and change nothing.
  instance->SetValues(AttrValuesDa::FromHost(*beyond.get()));
  EXPECT_EQ(instance->CountValues(&relation), 3);
}

TEST_F(DataStoreManagerTest, WithoutStoreTypesTheRelationIsEmpty) {
  // This root has the manager but no store-type entity. The relation then counts 0 and a read
  // leaves the values null instead of throwing.
  ModelRoot bare{QuietEnv()};
  bare.RegisterEntity(StringBase(u"data_store_manager"),
                      std::make_unique<DataCache::E_DATA_STORE_MANAGER>(&bare, &element));
  DataCache::InstElem* lonely =
      bare.LookupEntity(u"data_store_manager").GetInstances(StringBase())[0];
  EXPECT_EQ(lonely->CountValues(&relation), 0);
  zolhost::Request request(&relation);
  lonely->GetValues(AttrValuesDa::FromHost(*request.get()));
  EXPECT_EQ(request.values().values.data, nullptr);
}

// Three outcomes are kept apart: a known attribute without values reads as empty but refuses
// writes, an unknown name fails for reading, writing and counting, and a request without an
// attribute gives ErrNoValue.
TEST_F(DataStoreManagerTest, InstanceAttributesHoldNothingAndUnknownNamesFail) {
  zolhost::Request request(&attributes);
  instance->GetValues(AttrValuesDa::FromHost(*request.get()));
  EXPECT_EQ(request.values().values.data, nullptr);
  EXPECT_EQ(instance->CountValues(&attributes), 0);
  EXPECT_EQ(StatusOf([&] { instance->SetValues(AttrValuesDa::FromHost(*request.get())); }),
            DataCache::ErrNotAllowed);

  zolhost::Request other(&unknown), none(nullptr);
  EXPECT_EQ(StatusOf([&] { instance->GetValues(AttrValuesDa::FromHost(*other.get())); }),
            DataCache::ErrUnknownAttribute);
  EXPECT_EQ(StatusOf([&] { instance->SetValues(AttrValuesDa::FromHost(*other.get())); }),
            DataCache::ErrUnknownAttribute);
  EXPECT_EQ(StatusOf([&] { instance->CountValues(&unknown); }), DataCache::ErrUnknownAttribute);
  EXPECT_EQ(StatusOf([&] { instance->GetValues(AttrValuesDa::FromHost(*none.get())); }),
            DataCache::ErrNoValue);
}

TEST_F(DataStoreManagerTest, CannotBeDeletedCreatedOrChannelled) {
  EXPECT_EQ(StatusOf([&] { manager->DeleteInstance(instance); }), DataCache::ErrNotAllowed);
  // The refused deletion must leave the instance usable.
  EXPECT_TRUE(manager->IsInstanceValid(instance));
  EXPECT_EQ(StatusOf([&] { manager->CreateInstance(nullptr); }), DataCache::ErrNotAllowed);
  // The channel calls take these by address. They are tried on the relation, which accepts
  // SetValues, so the refusal does not come from the attribute being read-only.
  uint32_t position = 0, count = 1;
  EXPECT_EQ(StatusOf([&] { instance->SetChannelLength(&relation, &count); }),
            DataCache::ErrNotAllowed);
  EXPECT_EQ(StatusOf([&] { instance->DeleteInChannel(&relation, &position, &count); }),
            DataCache::ErrNotAllowed);
  EXPECT_EQ(StatusOf([&] { instance->InsertInChannel(&relation, &position, 1); }),
            DataCache::ErrNotAllowed);
}

// The key consists of the entity name as a tag around the number 1, with nothing in it that
// depends on the run. Looking it up tolerates blanks around the number, so it is not a plain
// comparison of texts.
TEST_F(DataStoreManagerTest, PersistentKeyIsTheSameEverywhere) {
  StringBase key;
  instance->GetPersistentInstanceKey(key);
  EXPECT_EQ(key.view(), u"<data_store_manager>1</data_store_manager>");
  EXPECT_EQ(
      &root.GetInstanceByPersistentKey(StringBase(u"<data_store_manager> 1 </data_store_manager>")),
      instance);
}

}  // namespace
