// The model root's registry, the entity base class and persistent instance keys.
#include <gmock/gmock.h>

#include "model_fixture.h"

using DataCache::EntityElem;
using orv::plinth::StringBase;

namespace {

// Exercises how a model root maps names to entities, how an entity populates, orders, validates
// and deletes its instances, and how an instance becomes a key text and is found again from it.
// The tests build a ModelRoot, register ListEntity objects and read the counters and the log those
// entities keep. Failures are thrown status codes, which StatusOf turns into values to compare.
// Where a test hands its own host element to an entity, it declares the element before the root,
// so that the element outlives the references and can still be asked for its count.
class RegistryTest : public ModelTest {};

TEST_F(RegistryTest, UnknownNamesReachTheFallbackEntity) {
  ModelRoot root{QuietEnv()};
  EntityElem& fallback = root.LookupEntity(u"no_such_entity");
  // Two different unregistered names, one of them empty, must give the same object. An unknown
  // name is therefore no error at lookup; the refusal comes when the fallback is asked to create
  // an instance or name its element.
  EXPECT_EQ(&fallback, &root.LookupEntity(u""));
  EXPECT_EQ(fallback.CountInstances(StringBase()), 0);
  EXPECT_EQ(StatusOf([&] { fallback.CreateInstance(nullptr); }), DataCache::ErrNotAllowed);
  EXPECT_EQ(StatusOf([&] { fallback.GetApplicationElement(); }), DataCache::ErrEntityNotFound);
}

TEST_F(RegistryTest, LookupIgnoresLetterCase) {
  ModelRoot root{QuietEnv()};
  ListEntity& filters = AddListEntity(root, u"file_filter", 0);
  EXPECT_EQ(&root.LookupEntity(u"FILE_FILTER"), &filters);
  // This is not the element the entity was bound to, so the match has to go by the element's name
  // and not by its identity.
  zolhost::Element upper(u"File_Filter");
  EXPECT_EQ(&root.LookupEntityOf(&upper), &filters);
  EXPECT_EQ(StatusOf([&] { root.LookupEntityOf(nullptr); }), DataCache::ErrNullPointer);
}

TEST_F(RegistryTest, SecondRegistrationOfANameIsRefusedAndDestroyed) {
  zolhost::Element element(u"store_type");
  ModelRoot root{QuietEnv()};
  ListEntity& first = AddListEntity(root, u"store_type", 0);
  // The refused entity's reference to its element is gone as soon as the call fails.
  EXPECT_EQ(StatusOf([&] {
              // The name differs from the registered one only in letter case, which is enough to
              // make it a duplicate.
              root.RegisterEntity(StringBase(u"STORE_TYPE"),
                                  std::make_unique<ListEntity>(&root, &element));
            }),
            DataCache::ErrDuplicateEntity);
  // The first entity is bound to the separate element that AddListEntity made, so only the refused
  // one could still hold a reference here.
  EXPECT_EQ(element.references(), 0u);
  EXPECT_EQ(&root.LookupEntity(u"store_type"), &first);
  EXPECT_EQ(StatusOf([&] { root.RegisterEntity(StringBase(u"x"), nullptr); }),
            DataCache::ErrEntityNotFound);
}

TEST_F(RegistryTest, RefreshPopulatesInRegistryOrderAndStopsAtAFailure) {
  ModelRoot root{QuietEnv()};
  std::vector<std::u16string> log;
  // Registered out of alphabetical order on purpose: store_type goes in first and must populate
  // last, which shows that the order comes from the names.
  for (auto name : {u"store_type", u"data_store_manager", u"store_definition", u"file_filter"}) {
    AddListEntity(root, name, 0).log = &log;
  }
  root.Refresh();
  EXPECT_THAT(log, testing::ElementsAre(u"data_store_manager", u"file_filter", u"store_definition",
                                        u"store_type"));

  log.clear();
  // ListEntity logs its name before it throws, so file_filter still appears in the log below. The
  // two names after it are missing because Refresh lets the exception end the pass.
  static_cast<ListEntity&>(root.LookupEntity(u"file_filter")).failPopulate = true;
  EXPECT_EQ(StatusOf([&] { root.Refresh(); }), DataCache::ErrNotAllowed);
  EXPECT_THAT(log, testing::ElementsAre(u"data_store_manager", u"file_filter"));
}

TEST_F(RegistryTest, SourceManagerIsMissingUntilConfigured) {
  ModelRoot root{QuietEnv()};
  EXPECT_EQ(StatusOf([&] { root.GetSourceManager(); }), DataCache::ErrNoConfiguration);
  EXPECT_FALSE(root.IsEnvironmentEnabled());
}

class EntityTest : public ModelTest {};

// An empty map is what makes a request populate, so an entity that yields no instances is asked
// again each time: three requests give three populations. With two instances, the first request
// fills the map and the second finds it filled, which leaves the counter at 1.
TEST_F(EntityTest, AnEmptyEntityPopulatesOnEveryRequest) {
  ModelRoot root{QuietEnv()};
  ListEntity& empty = AddListEntity(root, u"store_type", 0);
  empty.CountInstances(StringBase());
  empty.GetInstances(StringBase());
  EXPECT_EQ(StatusOf([&] { empty.GetInstanceByKey(StringBase(u"k1")); }),
            DataCache::ErrInvalidInstance);
  EXPECT_EQ(empty.populations, 3);

  ListEntity& full = AddListEntity(root, u"file_filter", 2);
  EXPECT_EQ(full.CountInstances(StringBase()), 2);
  EXPECT_EQ(full.GetInstances(StringBase()).size(), 2u);
  EXPECT_EQ(full.populations, 1);
}

TEST_F(EntityTest, InstancesComeInCaseInsensitiveKeyOrder) {
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 0);
  zol::AppElement* element = entity.GetApplicationElement();
  TextInstance& b = entity.Add(u"b", element);
  TextInstance& a = entity.Add(u"A", element);
  TextInstance& c = entity.Add(u"C", element);
  // Added as b, A, C. An order by character code would give A, C, b, because capitals come before
  // small letters; ignoring case gives A, b, C.
  EXPECT_THAT(entity.GetInstances(StringBase()), testing::ElementsAre(&a, &b, &c));
  EXPECT_EQ(entity.GetInstanceByKey(StringBase(u"c")), &c);
}

TEST_F(EntityTest, AddingUnderATakenKeyKeepsTheFirstInstance) {
  zolhost::Element element(u"store_type");
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 0);
  TextInstance& first = entity.Add(u"key", &element, u"first");
  auto second = std::make_unique<TextInstance>(&entity, &element, u"second", &entity.deletions);
  EXPECT_FALSE(entity.AddInstance(StringBase(u"KEY"), std::move(second)));
  EXPECT_EQ(entity.GetInstanceByKey(StringBase(u"key")), &first);
  // The element is used by the two instances alone, as the entity has its own. The count is 2
  // while both exist and must fall back to 1.
  EXPECT_EQ(element.references(), 1u) << "the refused instance must be destroyed";
  // A refused instance is destroyed without OnDelete, since it never belonged to the entity.
  EXPECT_EQ(entity.deletions, 0);
}

TEST_F(EntityTest, DeleteRunsOnDeleteOnceAndForgetsTheInstance) {
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 3);
  auto* victim = entity.GetInstanceByKey(StringBase(u"k2"));
  entity.DeleteInstance(victim);
  EXPECT_EQ(entity.deletions, 1);
  // From here on the pointer names a destroyed instance, so the validity check and the second
  // DeleteInstance must decide from the address without reading through it.
  EXPECT_FALSE(entity.IsInstanceValid(victim));
  EXPECT_EQ(entity.CountInstances(StringBase()), 2);
  EXPECT_EQ(StatusOf([&] { entity.DeleteInstance(victim); }), DataCache::ErrInvalidInstance);
  EXPECT_EQ(StatusOf([&] { entity.DeleteInstance(nullptr); }), DataCache::ErrInvalidInstance);
  EXPECT_EQ(entity.deletions, 1);
}

// The instances that the entity itself takes out of its map or replaces in place, not through
// DeleteInstance, are no longer valid, the others stay valid, and so does one added again: the
// entries the validity check remembers follow every change of the map.
TEST_F(EntityTest, ValidityFollowsEveryChangeOfTheMap) {
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 3);
  zol::AppElement* element = entity.GetApplicationElement();
  DataCache::InstElem* const first = entity.GetInstanceByKey(StringBase(u"k1"));
  DataCache::InstElem* const second = entity.GetInstanceByKey(StringBase(u"k2"));
  DataCache::InstElem* const third = entity.GetInstanceByKey(StringBase(u"k3"));
  for (DataCache::InstElem* instance : {first, second, third})
    EXPECT_TRUE(entity.IsInstanceValid(instance));

  entity.Drop(u"k2");
  EXPECT_TRUE(entity.IsInstanceValid(first));
  EXPECT_FALSE(entity.IsInstanceValid(second));
  EXPECT_TRUE(entity.IsInstanceValid(third));

  // Replace makes the new instance before the old one is destroyed, so the two cannot share an
  // address and the check on the old pointer is meaningful.
  TextInstance& replacement = entity.Replace(u"k3", element);
  EXPECT_FALSE(entity.IsInstanceValid(third));
  EXPECT_TRUE(entity.IsInstanceValid(&replacement));
  // The pointer to the dropped k2 is not checked again after new instances are made, because the
  // allocator may give its freed address to one of them, which would then rightly be valid.
  TextInstance& again = entity.Add(u"k2", element);
  EXPECT_TRUE(entity.IsInstanceValid(&again));
  EXPECT_TRUE(entity.IsInstanceValid(first));
}

TEST_F(EntityTest, ValidityCheckNeverPopulates) {
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 2);
  // A null pointer is simply not valid. The entity has two instances to offer, so a check that
  // populated would raise the counter.
  EXPECT_FALSE(entity.IsInstanceValid(nullptr));
  EXPECT_EQ(entity.populations, 0);
}

TEST_F(EntityTest, DestroyingTheRootReleasesEveryElementReference) {
  zolhost::Element element(u"store_type");
  {
    ModelRoot root{QuietEnv()};
    auto entity = std::make_unique<ListEntity>(&root, &element, 4);
    // The count populates the entity even before it is registered, creating its four instances: 1
    // + 4 references.
    entity->CountInstances(StringBase());
    EXPECT_EQ(element.references(), 5u);  // the entity and each instance
    root.RegisterEntity(StringBase(u"store_type"), std::move(entity));
  }
  EXPECT_EQ(element.references(), 0u);
  // A count of zero alone would not reveal one release too many, hence the separate check.
  EXPECT_EQ(element.unbalancedReleases(), 0);
}

class PersistentKeyTest : public ModelTest {};

TEST_F(PersistentKeyTest, KeyNamesTheElementAndTheInstanceKey) {
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 2);
  StringBase key;
  entity.GetInstanceByKey(StringBase(u"k2"))->GetPersistentInstanceKey(key);
  EXPECT_EQ(key.view(), u"<store_type>k2</store_type>");

  // The stranger names the entity as its owner but was never added to it, so there is no key to
  // write for it.
  TextInstance stranger(&entity, entity.GetApplicationElement(), u"", &entity.deletions);
  EXPECT_EQ(StatusOf([&] { stranger.GetPersistentInstanceKey(key); }),
            DataCache::ErrInvalidInstance);
}

TEST_F(PersistentKeyTest, KeysFindTheirInstance) {
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 3);
  // Keys sort as k1, k2, k3, so index 1 is k2.
  auto* second = entity.GetInstances(StringBase())[1];
  struct Case {
    std::u16string_view key;
    DataCache::cErrCodeDa status;
  };
  // Blanks and tabs around the key are dropped, and case is ignored in both the element name and
  // the key. A missing instance, an unknown element name and a malformed text all end in the same
  // status.
  const Case cases[] = {
      {u"<store_type>k2</store_type>", DataCache::Ok},
      {u"<store_type> \tk2 </store_type>", DataCache::Ok},
      {u"<STORE_TYPE>K2</STORE_TYPE>", DataCache::Ok},
      {u"<store_type>k9</store_type>", DataCache::ErrInvalidInstance},
      {u"<unknown>k2</unknown>", DataCache::ErrInvalidInstance},
      {u"k2", DataCache::ErrInvalidInstance},
      {u"<store_type>k2", DataCache::ErrInvalidInstance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
    DataCache::InstElem* found = nullptr;
    EXPECT_EQ(StatusOf([&] { found = &root.GetInstanceByPersistentKey(StringBase(c.key)); }),
              c.status);
    if (c.status == DataCache::Ok) {
      EXPECT_EQ(found, second);
    }
  }
}

TEST_F(PersistentKeyTest, LookupPopulatesAnEntityNotListedYet) {
  ModelRoot root{QuietEnv()};
  ListEntity& entity = AddListEntity(root, u"store_type", 3);
  EXPECT_EQ(&root.GetInstanceByPersistentKey(StringBase(u"<store_type>k3</store_type>")),
            entity.GetInstanceByKey(StringBase(u"k3")));
  // Whichever of the two lookups runs first finds the entity empty and fills it; the other uses
  // the same instances.
  EXPECT_EQ(entity.populations, 1);
}

}  // namespace
