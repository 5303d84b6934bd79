// The driver object's model operations over a test entity of five instances registered in its
// model root: listing windows, deletion and the handle check.
#include <gmock/gmock.h>
#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include <functional>

#include "driver/driver.h"
#include "model/to_plugin_instance.h"
#include "model_fixture.h"

using Handle = DataCache::IPluginInstanceDa;
using orv::plinth::StringBase;
using testing::ElementsAre;

namespace {

// Preset in a status before a call. Operations that succeed leave the status alone, so finding
// this value afterwards means success, and a stray write of zero would be noticed too.
constexpr int32_t kUntouched = 0x5A5A;

class DriverModelTest : public ModelTest {
 protected:
  // The two files do not exist, so the driver starts without store types from disk and the tests
  // work on the five instances added here. The parameters have to be set before Initialize reads
  // them.
  void SetUp() override {
    ModelTest::SetUp();
    int32_t st = kUntouched;
    zolhost::OwnedString parameters(
        u"<store_types>/nonexistent/t.ini</store_types><stores>/nonexistent/s.ini</stores>");
    driver.SetParameter(parameters.get(), &st);
    driver.Initialize(&st);
    ASSERT_EQ(st, kUntouched);
    entity = &AddListEntity(*driver.modelRoot(), u"store_type", 5);
    instances = entity->GetInstances(StringBase());
  }

  int32_t StatusOf(const std::function<void(int32_t*)>& call) {
    int32_t st = kUntouched;
    call(&st);
    return st;
  }
  // Gives the last element held by the base fixture, which the tests take for the list entity.
  // Adding another element in a test would change what this returns.
  zol::AppElement* element() { return elements_.back().get(); }

  // Declared before the driver because the driver's constructor is given its address: members are
  // initialised in this order and destroyed in reverse, so the counter outlives the driver.
  int32_t constructed = 0;
  PLUGIN::ToDriver driver{QuietEnv(), nullptr, &constructed};
  ListEntity* entity = nullptr;
  std::vector<DataCache::InstElem*> instances;
};

TEST_F(DriverModelTest, ListingWindows) {
  struct Case {
    int32_t start, maxCount;
    int32_t status, position;
    std::vector<int> listed;  // instance indexes; none means the container stayed as it was
  };
  // Starts count from 0 and maxCount is an upper limit: start 2 with room for 10 lists 2, 3 and 4
  // of the five. A start past the end is no error; 7 is brought back to position 5 and nothing is
  // listed. In the two error rows the position keeps its preset -9.
  const Case cases[] = {
      {2, 10, kUntouched, 2, {2, 3, 4}},
      {0, 5, kUntouched, 0, {0, 1, 2, 3, 4}},
      {4, 1, kUntouched, 4, {4}},
      {1, 2, kUntouched, 1, {1, 2}},
      {5, 3, kUntouched, 5, {}},
      {7, 1, kUntouched, 5, {}},
      {1, 0, DataCache::ErrOutOfMemory, -9, {}},
      {-2, 3, DataCache::ErrOutOfRange, -9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " max " << c.maxCount);
    zolhost::Request list;
    // Filled beforehand, so an empty window can be told from one that cleared or replaced the
    // container.
    list.SetStrings({u"before"});
    int32_t position = -9;
    EXPECT_EQ(StatusOf([&](int32_t* st) {
                driver.GetInstance(element(), nullptr, c.start, c.maxCount, &position,
                                   &list.get()->values, st);
              }),
              c.status);
    EXPECT_EQ(position, c.position);
    if (c.listed.empty()) {
      EXPECT_THAT(list.strings(), ElementsAre(u"before"));
      continue;
    }
    std::vector<void*> listed, expected;
    for (Handle* handle : list.handles()) {
      // Handles are made per listing, so the instances behind them are compared. Each handle
      // carries a reference that the caller has to release.
      listed.push_back(handle->GetInstanceElement());
      handle->Release();
    }
    for (int index : c.listed) expected.push_back(instances[static_cast<std::size_t>(index)]);
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(DriverModelTest, CountAndSelectionText) {
  // The selection is asked for its text once, but the text does not narrow the result: all five
  // instances are counted.
  zolhost::TextSelection selection(u"ignored");
  int32_t count = -1;
  EXPECT_EQ(
      StatusOf([&](int32_t* st) { driver.CountInstances(element(), &selection, &count, st); }),
      kUntouched);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(selection.asked(), 1);
  // Counting an entity that does not exist succeeds with 0, which replaces the 5 left from before.
  // Creating in it is refused, and the output handle stays null.
  zolhost::Element unknown(u"no_such_entity");
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.CountInstances(&unknown, nullptr, &count, st); }),
            kUntouched);
  EXPECT_EQ(count, 0);
  Handle* out = nullptr;
  EXPECT_EQ(
      StatusOf([&](int32_t* st) { driver.CreateInstance(&out, nullptr, &unknown, nullptr, st); }),
      DataCache::ErrNotAllowed);
  EXPECT_EQ(out, nullptr);
}

TEST_F(DriverModelTest, DeletedInstanceHandleIsInvalidEverywhere) {
  // The handle is an object of its own and outlives the instance. That is why it can still be
  // passed in after the deletion, and why it must be released at the end.
  Handle* handle = DataCache::ToIPluginInstanceImp::Create(*instances[1]);
  EXPECT_EQ(driver.IsInstanceIdValid(handle), 1);
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.DeleteInstance(handle, st); }), kUntouched);
  EXPECT_EQ(entity->deletions, 1);
  EXPECT_EQ(driver.IsInstanceIdValid(handle), 0);

  zolhost::Attribute value(u"value");
  zolhost::Request request(&value);
  zol::AttrValues* requests[] = {request.get()};
  zolhost::RequestIterator iterator({request.get()});
  zolhost::OwnedString key;
  int32_t count = 0;
  // The other arguments are usable in each row, so the handle is the sole reason for the refusal.
  // A new driver operation that takes a handle belongs in this table.
  const std::pair<const char*, std::function<void(int32_t*)>> operations[] = {
      {"MakeExtern", [&](int32_t* st) { driver.MakeExtern(handle, &iterator, st); }},
      {"MakeIntern", [&](int32_t* st) { driver.MakeIntern(handle, 1, requests, st); }},
      {"DeleteInstance", [&](int32_t* st) { driver.DeleteInstance(handle, st); }},
      {"GetValues", [&](int32_t* st) { driver.GetValues(handle, request.get(), st); }},
      {"SetValues", [&](int32_t* st) { driver.SetValues(handle, request.get(), st); }},
      {"CountValues", [&](int32_t* st) { driver.CountValues(handle, &value, &count, st); }},
      {"SetChannelLength", [&](int32_t* st) { driver.SetChannelLength(handle, &value, 1, st); }},
      {"InsertInChannel", [&](int32_t* st) { driver.InsertInChannel(handle, &value, 0, 1, st); }},
      {"DeleteInChannel", [&](int32_t* st) { driver.DeleteInChannel(handle, &value, 0, 1, st); }},
      {"GetPersistentInstanceKey",
       [&](int32_t* st) { driver.GetPersistentInstanceKey(handle, key.get(), st); }},
  };
  for (const auto& [name, call] : operations)
    EXPECT_EQ(StatusOf(call), DataCache::ErrInvalidInstance) << name;
  // The table contains a second DeleteInstance. The unchanged counter and the four remaining
  // instances show that it stopped at the check and did not delete a neighbour.
  EXPECT_EQ(entity->deletions, 1);
  EXPECT_EQ(entity->CountInstances(StringBase()), 4);
  handle->Release();
}

// A new instance is placed at the address of a deleted one while an old handle still exists. A
// check that compared addresses alone would take the stale handle for valid and let it change or
// delete the newcomer.
TEST_F(DriverModelTest, HandleCheckSeesThroughAddressReuse) {
  auto* old = new RecycledInstance(entity, element(), u"old", &entity->deletions);
  entity->AddInstance(StringBase(u"old"), std::unique_ptr<DataCache::InstElem>(old));
  Handle* stale = DataCache::ToIPluginInstanceImp::Create(*old);
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.DeleteInstance(stale, st); }), kUntouched);
  auto* reused = new RecycledInstance(entity, element(), u"secret", &entity->deletions);
  entity->AddInstance(StringBase(u"new"), std::unique_ptr<DataCache::InstElem>(reused));
  // Fatal, because without the same address the rest of the test would pass without showing
  // anything.
  ASSERT_EQ(static_cast<void*>(reused), static_cast<void*>(old));

  EXPECT_EQ(driver.IsInstanceIdValid(stale), 0);
  zolhost::Attribute value(u"value");
  zolhost::Request request(&value);
  request.SetStrings({u"overwritten"});
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.SetValues(stale, request.get(), st); }),
            DataCache::ErrInvalidInstance);
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.DeleteInstance(stale, st); }),
            DataCache::ErrInvalidInstance);
  // The refused write must not have reached the new instance, whose text is still the one it was
  // created with.
  EXPECT_EQ(reused->text(), u"secret");
  stale->Release();
  entity->DeleteInstance(reused);
  RecycledInstance::FreeSpare();
}

TEST_F(DriverModelTest, ValuesAndChannelsReachTheInstance) {
  Handle* handle = DataCache::ToIPluginInstanceImp::Create(*instances[0]);
  // Written in capitals on purpose, while the other tests ask for "value": attribute names are
  // matched without regard to case.
  zolhost::Attribute value(u"VALUE");
  zolhost::Request write(&value), read(&value);
  write.SetStrings({u"changed"});
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.SetValues(handle, write.get(), st); }), kUntouched);
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.GetValues(handle, read.get(), st); }), kUntouched);
  EXPECT_THAT(read.strings(), ElementsAre(u"changed"));
  int32_t count = 0;
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.CountValues(handle, &value, &count, st); }),
            kUntouched);
  EXPECT_EQ(count, 1);
  // This instance does not let its channel be resized. Its refusal coming back as the status shows
  // that the driver passes the call on and reports the instance's error.
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.SetChannelLength(handle, &value, 3, st); }),
            DataCache::ErrNotAllowed);
  // A missing request or count is answered with a status, with a good handle, so the null argument
  // is what is being refused.
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.GetValues(handle, nullptr, st); }),
            DataCache::ErrNullPointer);
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.CountValues(handle, &value, nullptr, st); }),
            DataCache::ErrNullPointer);

  zolhost::OwnedString key;
  EXPECT_EQ(StatusOf([&](int32_t* st) { driver.GetPersistentInstanceKey(handle, key.get(), st); }),
            kUntouched);
  EXPECT_EQ(key.view(), u"<store_type>k1</store_type>");
  Handle* found = nullptr;
  EXPECT_EQ(StatusOf([&](int32_t* st) {
              driver.GetInstanceByPersistentInstanceKey(key.get(), &found, st);
            }),
            kUntouched);
  // The look-up gives a handle with a reference of its own, so the two are compared by the
  // instance they stand for and both are released.
  EXPECT_TRUE(found->IsEqual(handle));
  ReleaseAll({handle, found});
}

// Host strings whose pointers describe no text (a forgotten end, reversed pointers) are refused
// with 26 before anything is read from them; those that describe text but no buffer to assign
// (a forgotten or too small capacity end) are read, but never assigned.
TEST_F(DriverModelTest, IllFormedHostStringsAreRefused) {
  Handle* handle = DataCache::ToIPluginInstanceImp::Create(*instances[0]);
  char16_t buffer[4] = u"abc";
  // The fields are begin, end and capacityEnd. The rows are a missing end, an end before its
  // begin, a missing begin, an empty text without capacity, and the text "abc" whose capacity ends
  // after one unit.
  const struct {
    zol::WideString string;
    bool readable;
  } cases[] = {
      {{buffer, nullptr, nullptr}, false},      {{buffer + 3, buffer, buffer + 3}, false},
      {{nullptr, buffer, buffer + 3}, false},   {{buffer, buffer, nullptr}, true},
      {{buffer, buffer + 3, buffer + 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "begin " << (c.string.begin - buffer) << " end " << (c.string.end - buffer));
    // Kept apart from the working copy, so the checks at the end can show that no call moved a
    // pointer.
    const zol::WideString original = c.string;
    zol::WideString text = original;
    const int32_t whenRead = c.readable ? kUntouched : DataCache::ErrNullPointer;
    Handle* found = nullptr;
    EXPECT_EQ(StatusOf([&](int32_t* st) { driver.SetParameter(&text, st); }), whenRead);
    // The two readable rows part ways here: the empty text gives ErrNotFound, while "abc" is read
    // as a key and gives ErrInvalidInstance.
    EXPECT_EQ(StatusOf([&](int32_t* st) {
                driver.GetInstanceByPersistentInstanceKey(&text, &found, st);
              }),
              c.readable ? (text.begin == text.end ? DataCache::ErrNotFound
                                                   : DataCache::ErrInvalidInstance)
                         : DataCache::ErrNullPointer);
    EXPECT_EQ(handle->SetElementName(&text),
              c.readable ? DataCache::Ok : DataCache::ErrNullPointer);
    // From here on the calls would have to assign to the string. The readable rows fail as well,
    // because none of them has a usable buffer.
    EXPECT_EQ(StatusOf([&](int32_t* st) { EXPECT_EQ(driver.GetParameter(&text, st), 0); }),
              DataCache::ErrNullPointer);
    EXPECT_EQ(StatusOf([&](int32_t* st) { driver.GetPersistentInstanceKey(handle, &text, st); }),
              DataCache::ErrNullPointer);
    EXPECT_EQ(handle->GetElementName(&text), nullptr);
    EXPECT_EQ(handle->GetEntityName(&text), nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(text.begin, original.begin);
    EXPECT_EQ(text.end, original.end);
    EXPECT_EQ(text.capacityEnd, original.capacityEnd);
    // The characters must be unchanged too, since an assignment could write into the buffer and
    // leave the pointers as they were.
    EXPECT_EQ(std::u16string_view(buffer), u"abc");
  }
  ReleaseAll({handle});
}

}  // namespace
