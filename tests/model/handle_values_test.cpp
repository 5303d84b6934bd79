// Relation attributes: handles written into a request's window, and instances read back from them.
#include <gmock/gmock.h>
#include <zolhost/requests.h>

#include "model/handle_values.h"
#include "model/to_plugin_instance.h"
#include "model_fixture.h"

using DataCache::AttrValuesDa;
using DataCache::InstElem;
using orv::plinth::StringBase;

namespace {

// Checks both directions of a relation attribute: FillRelationValues writes handles for the part
// of an instance list that the request's start and count select, and InstancesFromHandles turns
// the handles of a request back into instances. A zolhost::Request plays the host's side, and
// AttrValuesDa::FromHost gives the model its view of it. Handles written into a request carry
// references that the test has to release, which TakeInstances does while collecting the instances
// behind them. The failure tests also look at the raw sequence, which must hold no storage
// afterwards.
class RelationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    entity = &AddListEntity(root, u"store_type", 5);
    // This populates the entity, so list[0] to list[4] are k1 to k5. The entity keeps owning them.
    list = entity->GetInstances(StringBase());
  }
  // The instances behind the handles a request holds, releasing the handles.
  std::vector<InstElem*> TakeInstances(zolhost::Request& request) {
    std::vector<InstElem*> instances;
    for (auto* handle : request.handles()) {
      // The instance is read before Release, because that call may give up the last reference and
      // end the handle.
      instances.push_back(static_cast<InstElem*>(handle->GetInstanceElement()));
      handle->Release();
    }
    request.Clear();
    return instances;
  }

  // As a member of the derived fixture the root is destroyed before the base's elements_, which
  // its entities still refer to.
  ModelRoot root{QuietEnv()};
  ListEntity* entity = nullptr;
  std::vector<InstElem*> list;
};

TEST_F(RelationTest, WindowSelectsTheWrittenInstances) {
  struct Case {
    int32_t start;  // 1-based, as the host sends it
    int32_t count;
    std::vector<int> expected;  // indexes into the list
  };
  // A start below 1 counts as 1 without shortening the count: -3 with count 1 still gives index 0.
  // A count past the end is cut: start 3 with count 10 gives the three instances left of five.
  // Start 6, just behind the last instance, is an empty window and no error.
  const Case cases[] = {
      {1, 5, {0, 1, 2, 3, 4}}, {0, 2, {0, 1}}, {-3, 1, {0}}, {3, 10, {2, 3, 4}}, {5, 1, {4}},
      {2, 2, {1, 2}},          {1, 0, {}},     {6, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
    zolhost::Request request(nullptr, c.start, c.count);
    DataCache::FillRelationValues(list, AttrValuesDa::FromHost(*request.get()));
    std::vector<InstElem*> expected;
    for (int index : c.expected) expected.push_back(list[static_cast<std::size_t>(index)]);
    EXPECT_EQ(TakeInstances(request), expected);
  }
}

TEST_F(RelationTest, EmptyWindowLeavesTheSequenceAsItWas) {
  zolhost::Request request(nullptr, 6, 1);
  request.SetStrings({u"kept"});
  DataCache::FillRelationValues(list, AttrValuesDa::FromHost(*request.get()));
  EXPECT_THAT(request.strings(), testing::ElementsAre(u"kept"));
}

TEST_F(RelationTest, WindowBeyondTheListIsOutOfRange) {
  // With five instances, start 6 is still an empty window; 7 is the first start that is refused.
  zolhost::Request request(nullptr, 7, 1);
  EXPECT_EQ(StatusOf([&] {
              DataCache::FillRelationValues(list, AttrValuesDa::FromHost(*request.get()));
            }),
            DataCache::ErrOutOfRange);
  EXPECT_EQ(request.values().values.data, nullptr);
}

TEST_F(RelationTest, StorageThatCannotBeHadIsOutOfMemory) {
  for (int32_t count : {-1, 2}) {
    SCOPED_TRACE(count);
    zolhost::Request request(nullptr, 1, count);
    // Only the valid count needs an allocation that fails; -1 leads to the same status by itself.
    if (count > 0) zolhost::FailNextAllocations(1);
    EXPECT_EQ(StatusOf([&] {
                DataCache::FillRelationValues(list, AttrValuesDa::FromHost(*request.get()));
              }),
              DataCache::ErrOutOfMemory);
    EXPECT_EQ(request.values().values.data, nullptr);
  }
}

// A handle that cannot be made must not strand the ones made before it in abandoned storage; the
// sanitizer build sees any handle left behind.
TEST_F(RelationTest, FailedHandleReleasesTheHandlesMadeBefore) {
  // The instance without an element stands third, so two handles already exist when the third
  // cannot be made, and one more instance would follow.
  std::vector<InstElem*> withOrphan = {list[0], list[1], &entity->Add(u"orphan", nullptr), list[2]};
  zolhost::Request request(nullptr, 1, 4);
  EXPECT_EQ(StatusOf([&] {
              DataCache::FillRelationValues(withOrphan, AttrValuesDa::FromHost(*request.get()));
            }),
            DataCache::ErrEntityNotFound);
  EXPECT_EQ(request.values().values.data, nullptr);
  EXPECT_EQ(request.values().values.flags, 0u) << "the sequence must not stay pending";
}

TEST_F(RelationTest, InstancesComeBackFromLiveHandles) {
  auto* a = DataCache::ToIPluginInstanceImp::Create(*list[3]);
  auto* b = DataCache::ToIPluginInstanceImp::Create(*list[1]);
  zolhost::Request request;
  // The handles are given against key order, k4 before k2, and the instances must come back in the
  // order of the handles.
  request.SetHandles({a, b});
  EXPECT_THAT(DataCache::InstancesFromHandles(root, AttrValuesDa::FromHost(*request.get())),
              testing::ElementsAre(list[3], list[1]));

  // The handle to list[3] is still good, so this shows that one dead handle fails the whole read
  // instead of being skipped. The null handle below is treated the same way.
  entity->DeleteInstance(list[1]);
  EXPECT_EQ(StatusOf([&] {
              DataCache::InstancesFromHandles(root, AttrValuesDa::FromHost(*request.get()));
            }),
            DataCache::ErrInvalidInstance);
  request.SetHandles({a, nullptr});
  EXPECT_EQ(StatusOf([&] {
              DataCache::InstancesFromHandles(root, AttrValuesDa::FromHost(*request.get()));
            }),
            DataCache::ErrInvalidInstance);
  ReleaseAll({a, b});
}

TEST_F(RelationTest, OnlyIdentifierValuesNameInstances) {
  zolhost::Request request;
  // A request without values is an empty relation; only values of another type are a mismatch.
  EXPECT_TRUE(
      DataCache::InstancesFromHandles(root, AttrValuesDa::FromHost(*request.get())).empty());
  request.SetStrings({u"not a handle"});
  EXPECT_EQ(StatusOf([&] {
              DataCache::InstancesFromHandles(root, AttrValuesDa::FromHost(*request.get()));
            }),
            DataCache::ErrTypeMismatch);
}

}  // namespace
