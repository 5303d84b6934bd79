// Instance handles: reference counts, interfaces, names, host pointers, equality, and the model's
// check that a handle still names the instance it was made for.
#include <zolhost/strings.h>

#include "model/to_plugin_instance.h"
#include "model_fixture.h"

using DataCache::IPluginInstanceDa;
using DataCache::ToIPluginInstanceImp;
using orv::plinth::StringBase;

namespace {

// Checks the handle objects through which a host refers to an instance: their reference count, the
// names and host pointer they carry, and how two of them compare. ToIPluginInstanceImp::Create
// hands out a handle with one reference, which each test gives back itself. A handle may outlive
// its instance, so the tests separate what it answers by itself, such as names, from
// ModelRoot::LiveInstanceOf, which says whether the instance it was made for still exists.
class HandleTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    entity = &AddListEntity(root, u"store_type", 2);
    first = entity->GetInstances(StringBase())[0];
    second = entity->GetInstances(StringBase())[1];
  }

  ModelRoot root{QuietEnv()};
  ListEntity* entity = nullptr;
  DataCache::InstElem* first = nullptr;
  DataCache::InstElem* second = nullptr;
};

TEST_F(HandleTest, CountsReferencesAndAnswersItsInterfaces) {
  IPluginInstanceDa* handle = ToIPluginInstanceImp::Create(*first);
  EXPECT_EQ(handle->AddRef(), 2u);
  EXPECT_EQ(handle->Release(), 1u);

  // Starts as a non-null value, so that the null expected after the failed query below can only
  // have been written by that query.
  void* out = &out;
  EXPECT_EQ(handle->QueryInterface(&IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, handle);
  EXPECT_EQ(handle->QueryInterface(&DataCache::IID_IPluginInstanceDa, &out), S_OK);
  EXPECT_EQ(out, handle);
  // One reference from Create and one from each successful query make 3, and this release leaves
  // 2.
  EXPECT_EQ(handle->Release(), 2u);  // both queries added a reference

  IID other = DataCache::IID_IPluginInstanceDa;
  // Flips a single bit in the last byte, so a comparison that stops short of the full identifier
  // would wrongly accept it.
  other.Data4[7] ^= 1;
  EXPECT_EQ(handle->QueryInterface(&other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(handle->QueryInterface(nullptr, &out), E_NOINTERFACE);
  EXPECT_EQ(handle->QueryInterface(&IID_IUnknown, nullptr), E_FAIL);

  // Still 2 before this call, which shows that the refused queries added no reference.
  EXPECT_EQ(handle->Release(), 1u);
  EXPECT_EQ(handle->Release(), 0u);
}

TEST_F(HandleTest, ElementNameCanChangeWhileTheEntityNameStays) {
  IPluginInstanceDa* handle = ToIPluginInstanceImp::Create(*first);
  zolhost::OwnedString name;
  EXPECT_EQ(handle->GetElementName(name.get()), name.get());
  EXPECT_EQ(name.view(), u"store_type");

  zolhost::OwnedString renamed(u"renamed");
  EXPECT_EQ(handle->SetElementName(renamed.get()), 0);
  // A null name is refused and leaves the earlier one in place, as the next read shows.
  EXPECT_EQ(handle->SetElementName(nullptr), DataCache::ErrNullPointer);
  handle->GetElementName(name.get());
  EXPECT_EQ(name.view(), u"renamed");
  handle->GetEntityName(name.get());
  EXPECT_EQ(name.view(), u"store_type");
  EXPECT_EQ(handle->GetEntityName(nullptr), nullptr);
  // The renamed handle is still recognised, so the check must not depend on the element name.
  EXPECT_EQ(root.LiveInstanceOf(handle), first);
  EXPECT_EQ(handle->GetInstanceElement(), first);
  handle->Release();
}

TEST_F(HandleTest, HostPointerIsOptional) {
  IPluginInstanceDa* handle = ToIPluginInstanceImp::Create(*first);
  EXPECT_EQ(handle->PeekHostPointer(), nullptr);
  // The two getters differ only when nothing is set: PeekHostPointer answers null, while
  // GetHostPointer throws. Setting null brings that state back.
  EXPECT_EQ(StatusOf([&] { handle->GetHostPointer(); }), DataCache::ErrNoHostPointer);
  int marker = 0;
  handle->SetHostPointer(&marker);
  EXPECT_EQ(handle->GetHostPointer(), &marker);
  handle->SetHostPointer(nullptr);
  EXPECT_EQ(handle->PeekHostPointer(), nullptr);
  handle->Release();
}

TEST_F(HandleTest, EqualityFollowsInstanceAndHostPointers) {
  IPluginInstanceDa* a = ToIPluginInstanceImp::Create(*first);
  IPluginInstanceDa* b = ToIPluginInstanceImp::Create(*first);
  IPluginInstanceDa* c = ToIPluginInstanceImp::Create(*second);
  int one = 1, two = 2;
  // Host pointers count only when both handles have one. With none set or just one set, the same
  // instance is enough; with &one against &two the handles differ; with &one on both they are
  // equal again.
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_FALSE(a->IsEqual(c));
  EXPECT_FALSE(a->IsEqual(nullptr));
  a->SetHostPointer(&one);
  EXPECT_TRUE(a->IsEqual(b)) << "one host pointer alone does not tell them apart";
  b->SetHostPointer(&two);
  EXPECT_FALSE(a->IsEqual(b));
  b->SetHostPointer(&one);
  EXPECT_TRUE(b->IsEqual(a));
  ReleaseAll({a, b, c});
}

TEST_F(HandleTest, InstanceWithoutElementGetsNoHandle) {
  TextInstance& orphan = entity->Add(u"orphan", nullptr);
  EXPECT_EQ(StatusOf([&] { ToIPluginInstanceImp::Create(orphan); }), DataCache::ErrEntityNotFound);
}

TEST_F(HandleTest, ModelRejectsHandlesOfDeletedInstances) {
  IPluginInstanceDa* handle = ToIPluginInstanceImp::Create(*first);
  entity->DeleteInstance(first);
  EXPECT_EQ(root.LiveInstanceOf(handle), nullptr);
  zolhost::OwnedString name;
  handle->GetEntityName(name.get());
  // The instance is gone by now, so the handle has to answer the entity name without reading from
  // it.
  EXPECT_EQ(name.view(), u"store_type") << "the handle itself stays usable";
  EXPECT_EQ(root.LiveInstanceOf(nullptr), nullptr);
  handle->Release();
}

TEST_F(HandleTest, HandleOfADeletedInstanceNeverReachesANewInstanceAtItsAddress) {
  zol::AppElement* element = entity->GetApplicationElement();
  auto* old = new RecycledInstance(entity, element, u"old", &entity->deletions);
  entity->AddInstance(StringBase(u"old"), std::unique_ptr<DataCache::InstElem>(old));
  IPluginInstanceDa* stale = ToIPluginInstanceImp::Create(*old);
  entity->DeleteInstance(old);

  // Deleting the old instance left its block as the spare one, and this allocation takes it. That
  // forces the address reuse which an ordinary allocator produces only by chance.
  auto* reused = new RecycledInstance(entity, element, u"new", &entity->deletions);
  entity->AddInstance(StringBase(u"new"), std::unique_ptr<DataCache::InstElem>(reused));
  // Without the shared address the checks below would prove nothing, so the test stops here if it
  // is missing.
  ASSERT_EQ(static_cast<void*>(reused), static_cast<void*>(old));
  IPluginInstanceDa* fresh = ToIPluginInstanceImp::Create(*reused);

  // Both handles hold the same address, so LiveInstanceOf and IsEqual need something beyond the
  // address to tell the old instance from the new one.
  EXPECT_EQ(stale->GetInstanceElement(), fresh->GetInstanceElement());
  EXPECT_EQ(root.LiveInstanceOf(stale), nullptr);
  EXPECT_EQ(root.LiveInstanceOf(fresh), reused);
  EXPECT_FALSE(stale->IsEqual(fresh));
  ReleaseAll({stale, fresh});
  entity->DeleteInstance(reused);
  // Has to follow the deletion above, which turns the block into the spare one again. The spare is
  // static and would otherwise stay allocated after the test.
  RecycledInstance::FreeSpare();
}

}  // namespace
