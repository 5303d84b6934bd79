// The substitute host keeps the contracts the driver relies on; a fault here would hide faults of
// the driver in every other test.
#include <gtest/gtest.h>
#include <zol/values.h>
#include <zolhost/allocator.h>
#include <zolhost/app_model.h>
#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The allocator's records are shared by the whole process, so they are cleared on both sides of
// each test. The check for live arrays must come before the second reset, while the records still
// describe the test.
class HostAllocator : public ::testing::Test {
 protected:
  void SetUp() override { zolhost::ResetAllocationRecords(); }
  void TearDown() override {
    EXPECT_EQ(zolhost::LiveAllocations(), 0u);
    zolhost::ResetAllocationRecords();
  }
};

TEST_F(HostAllocator, ElementSizesFollowTheDataTypes) {
  const struct {
    int32_t type;
    std::size_t size;
  } cases[] = {{DataCache::DT_BYTE, 1},      {DataCache::DT_SHORT, 2},   {DataCache::DT_LONG, 4},
               {DataCache::DT_LONGLONG, 8},  {DataCache::DT_FLOAT, 4},   {DataCache::DT_DOUBLE, 8},
               {DataCache::DT_DATE, 16},     {DataCache::DT_STRING, 24}, {DataCache::DT_ID, 8},
               {DataCache::DT_ULONGLONG, 8}, {DataCache::DT_ULONG, 4},   {DataCache::DT_USHORT, 2},
               {DataCache::DT_SBYTE, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(zolhost::ElementSize(c.type), c.size) << "type " << c.type;
    // Three elements show that the size is multiplied by the count: DT_DATE needs 3 * 16 = 48
    // bytes. String arrays are left out of the fill below, because it would overwrite the buffer
    // pointers that DaDelete has to free.
    void* data = DaNew(c.type, 3);
    ASSERT_NE(data, nullptr) << "type " << c.type;
    // The whole array is writable (ASan reports an overrun here if it is short).
    if (c.type != DataCache::DT_STRING) std::memset(data, 0xAB, 3 * c.size);
    DaDelete(c.type, data);
  }
}

TEST_F(HostAllocator, RefusesTypesWithoutElementsAndEmptyCounts) {
  // The two enumerators are converted to int32_t because a braced list in a range-based for needs
  // a single element type.
  for (int32_t type : {int32_t{DataCache::DT_UNKNOWN}, int32_t{DataCache::DT_BLOB}, 15, -1, 1000}) {
    EXPECT_EQ(DaNew(type, 1), nullptr) << "type " << type;
  }
  for (int32_t count : {0, -1, INT32_MIN}) EXPECT_EQ(DaNew(DataCache::DT_LONG, count), nullptr);
  // A refused request must not be recorded as an allocation either.
  EXPECT_EQ(zolhost::NewCalls(DataCache::DT_LONG, 0), 0);
}

TEST_F(HostAllocator, StringElementsComeConstructedAndAreFreedWithTheArray) {
  auto* strings = static_cast<zol::WideString*>(DaNew(DataCache::DT_STRING, 2));
  ASSERT_NE(strings, nullptr);
  // An empty string is not a null one: its three pointers coincide and point at a terminator. The
  // capacity therefore does not count the terminator's own unit.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(strings[i].begin, nullptr);
    EXPECT_EQ(strings[i].end, strings[i].begin);
    EXPECT_EQ(strings[i].capacityEnd, strings[i].begin);
    EXPECT_EQ(*strings[i].begin, u'\0');
  }
  // Each element needs a buffer of its own, since one may be grown while the other stays as it is.
  EXPECT_NE(strings[0].begin, strings[1].begin);
  // The driver grows host-made buffers in place; DaDelete must free the grown buffer.
  zolhost::AssignString(strings[1], u"a longer text than one unit");
  DaDelete(DataCache::DT_STRING, strings);
}

TEST_F(HostAllocator, RecordsEachCallAndRelease) {
  void* ids = DaNew(DataCache::DT_ID, 4);
  void* other = DaNew(DataCache::DT_ID, 2);
  // Records are kept by type and count together, so the array of 4 and the array of 2 are counted
  // apart.
  EXPECT_EQ(zolhost::NewCalls(DataCache::DT_ID, 4), 1);
  EXPECT_EQ(zolhost::ReleasedCalls(DataCache::DT_ID, 4), 0);
  // Counts arrays, not elements: 2 here, not 6.
  EXPECT_EQ(zolhost::LiveAllocations(), 2u);
  DaDelete(DataCache::DT_ID, ids);
  DaDelete(DataCache::DT_ID, other);
  EXPECT_EQ(zolhost::ReleasedCalls(DataCache::DT_ID, 4), 1);
  EXPECT_EQ(zolhost::ReleasedCalls(DataCache::DT_ID, 2), 1);
}

TEST_F(HostAllocator, ForeignOrRepeatedReleasesAreCountedNotFreed) {
  void* data = DaNew(DataCache::DT_LONG, 1);
  DaDelete(DataCache::DT_LONG, data);
  DaDelete(DataCache::DT_LONG, data);  // a double release must not reach free()
  int local = 0;
  DaDelete(DataCache::DT_LONG, &local);
  DaDelete(DataCache::DT_LONG, nullptr);
  // The repeated release and the address of the local variable make two; releasing null is not
  // counted.
  EXPECT_EQ(zolhost::BadReleases(), 2);

  void* strings = DaNew(DataCache::DT_STRING, 1);
  DaDelete(DataCache::DT_LONG, strings);  // released by the type it was made with
  // The mismatch is recorded, yet the array is still released, as the fixture's check for live
  // arrays confirms.
  EXPECT_EQ(zolhost::TypeMismatchedReleases(), 1);
}

TEST_F(HostAllocator, CanBeMadeToFail) {
  // Only the next call fails; the one after it must succeed again without a reset.
  zolhost::FailNextAllocations(1);
  EXPECT_EQ(DaNew(DataCache::DT_LONG, 1), nullptr);
  void* data = DaNew(DataCache::DT_LONG, 1);
  EXPECT_NE(data, nullptr);
  DaDelete(DataCache::DT_LONG, data);
}

TEST(HostObjects, ElementsAnswerTheirNamesAndCountReferences) {
  zolhost::Model model;
  for (auto name : {zolhost::kDataStoreManager, zolhost::kFileFilter, zolhost::kStoreDefinition,
                    zolhost::kStoreType}) {
    zolhost::OwnedString text(name);
    zol::AppElement* element = model.ElementByName(text.get());
    ASSERT_NE(element, nullptr);
    zolhost::OwnedString answer;
    element->GetName(answer.get());
    EXPECT_EQ(answer.view(), name);
  }
  zolhost::OwnedString unknown(u"no_such_element");
  EXPECT_EQ(model.ElementByName(unknown.get()), nullptr);

  zolhost::Element* element = model.element(zolhost::kStoreType);
  // The count goes from 0 to 1 although the loop above already looked this element up, so
  // ElementByName hands out a pointer without adding a reference.
  EXPECT_EQ(element->AddRef(), 1u);
  EXPECT_EQ(element->Release(), 0u);
  // The count stays at 0 instead of wrapping round, and the surplus release is recorded
  // separately, so a test can still find it afterwards.
  EXPECT_EQ(element->Release(), 0u);
  EXPECT_EQ(element->unbalancedReleases(), 1);
}

TEST(HostObjects, AttributeAnswersItsNameByValue) {
  zolhost::Attribute attribute(u"alias");
  // Seen through the interface type, which is how a driver gets to know an attribute.
  zol::AppAttribute& seen = attribute;
  auto name = zolhost::OwnedString::Adopt(seen.GetName());
  EXPECT_EQ(name.view(), u"alias");
}

TEST(HostObjects, InitialValuesNeverHandOutATakenRequestAgain) {
  zolhost::Request name, path, extra;
  zolhost::InitialValueSet values;
  values.Add(u"name", name.get());
  values.Add(u"filepath", path.get());
  values.Add(u"extra", extra.get());

  // Spelled differently from the stored filepath, so finding it shows that names are compared
  // without regard to case.
  zolhost::OwnedString pathName(u"FilePath"), missing(u"none");
  // Looking a request up by name does not take it: the look-up that follows can still hand out the
  // same one.
  EXPECT_EQ(values.ByName(pathName.get()), path.get());
  const int32_t lookup = values.Lookup(pathName.get());
  // 0 is the answer for a name that is not there, so a real look-up must have another number.
  EXPECT_NE(lookup, 0);
  EXPECT_EQ(values.Lookup(missing.get()), 0);
  EXPECT_EQ(values.Take(lookup), path.get());
  // Taking the request does not close the look-up; it stays open until it is released explicitly.
  EXPECT_EQ(values.openLookups(), 1);
  values.ReleaseLookup(lookup);
  EXPECT_EQ(values.openLookups(), 0);
  EXPECT_EQ(values.Take(lookup), nullptr) << "a released look-up hands out nothing";
  EXPECT_EQ(values.Take(0), nullptr);
  EXPECT_EQ(values.Take(99), nullptr);

  // Next goes through the requests in the order they were added and skips path, which Take has
  // already handed out: name, extra, then null.
  EXPECT_EQ(values.Next(), name.get());
  EXPECT_EQ(values.Next(), extra.get());
  EXPECT_EQ(values.Next(), nullptr);
}

TEST(HostObjects, RequestsReleaseTheirStorageThroughTheHost) {
  // This test does not use the HostAllocator fixture, so it clears the shared records itself.
  zolhost::ResetAllocationRecords();
  {
    zolhost::Attribute attribute(u"alias");
    zolhost::Request request(&attribute);
    request.SetStrings({u"one", u"two"});
    EXPECT_EQ(request.values().values.type, DataCache::DT_STRING);
    EXPECT_EQ(request.values().values.count, 2);
    EXPECT_EQ(request.strings(), (std::vector<std::u16string>{u"one", u"two"}));
    request.SetStrings({u"three"});  // replaces and releases the old array
    // Exactly one array of two strings has gone back, the one that held one and two.
    EXPECT_EQ(zolhost::ReleasedCalls(DataCache::DT_STRING, 2), 1);
  }
  // The array holding three is released when the request goes out of scope, so the count is taken
  // after the block.
  EXPECT_EQ(zolhost::LiveAllocations(), 0u);
}

}  // namespace
