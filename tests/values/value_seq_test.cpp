// Ownership and state of value sequences against the substitute host's allocator.
#include <array>
#include <cstring>

#include "host_allocation.h"
#include "values/data_type.h"
#include "values/value_seq.h"

using namespace DataCache;

namespace {

using ValueSeqTest = HostAllocation;

TEST_F(ValueSeqTest, AllZeroHostSequenceIsEmpty) {
  zol::ValueSeq raw{};
  ValueSeqDa& seq = ValueSeqDa::FromHost(raw);
  EXPECT_EQ(seq.GetType(), DT_UNKNOWN);
  EXPECT_EQ(seq.GetCount(), 0);
  EXPECT_EQ(seq.GetData(), nullptr);
  // The view is the host's own object and not a copy, so what AssignLong writes below can be read
  // back through raw.
  EXPECT_EQ(static_cast<void*>(&seq), static_cast<void*>(&raw));
  seq.AssignLong(42);
  EXPECT_EQ(raw.type, DT_LONG);
  EXPECT_EQ(raw.count, 1);
  EXPECT_EQ(raw.flags, 0u);
  EXPECT_EQ(*static_cast<int32_t*>(raw.data), 42);
  // What the driver leaves in a host's sequence is the host's to release.
  DaDelete(raw.type, raw.data);
}

TEST_F(ValueSeqTest, WhilePendingTheSequenceReadsEmptyAndRefusesChanges) {
  ValueSeqDa seq;
  // The storage exists from here on, but type, count and data read as empty until Commit publishes
  // them.
  void* storage = seq.Reserve(DT_ID, 4);
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(seq.IsPending());
  EXPECT_EQ(seq.GetType(), DT_UNKNOWN);
  EXPECT_EQ(seq.GetCount(), 0);
  EXPECT_EQ(seq.GetData(), nullptr);

  const int32_t value = 5;
  seq.Assign(DT_LONG, &value, 1);
  // The refused Assign must not even ask the host for memory.
  EXPECT_EQ(zolhost::NewCalls(DT_LONG, 1), 0);
  EXPECT_EQ(seq.Reserve(DT_ID, 2), nullptr);
  EXPECT_EQ(StatusOf([&] { seq.ReserveOrThrow(DT_ID, 2); }), ErrOutOfMemory);
  // From Disown to ClearIfSettled nothing may settle the reservation; the Commit below still has
  // to find the same storage.
  EXPECT_FALSE(seq.Disown());
  seq.ClearIfSettled();
  EXPECT_TRUE(seq.IsPending());

  seq.Commit(4);
  EXPECT_FALSE(seq.IsPending());
  EXPECT_EQ(seq.GetType(), DT_ID);
  EXPECT_EQ(seq.GetCount(), 4);
  EXPECT_EQ(seq.GetData(), storage);
}

TEST_F(ValueSeqTest, CommitKeepsTheReservedStorageWhateverTheFilledCount) {
  struct Case {
    int32_t filled;
    int32_t count;
  };
  // A filled count above the reservation is cut to it: 6 of 4 gives 4. A count of 0 is valid and
  // keeps both the type and the storage.
  for (const Case c : {Case{2, 2}, Case{6, 4}, Case{4, 4}, Case{0, 0}}) {
    SCOPED_TRACE(c.filled);
    zolhost::ResetAllocationRecords();
    {
      ValueSeqDa seq;
      ASSERT_NE(seq.Reserve(DT_ID, 4), nullptr);
      seq.Commit(c.filled);
      EXPECT_EQ(seq.GetCount(), c.count);
      EXPECT_EQ(seq.GetType(), DT_ID);
      // Two calls to Clear and the destructor could each release the storage; the record below
      // allows one release.
      seq.Clear();
      EXPECT_EQ(seq.GetData(), nullptr);
      seq.Clear();
    }
    EXPECT_EQ(zolhost::NewCalls(DT_ID, 4), 1);
    // The release is recorded with the reserved count of 4, also when only 2 elements were
    // committed.
    EXPECT_EQ(zolhost::ReleasedCalls(DT_ID, 4), 1);
  }
}

TEST_F(ValueSeqTest, AbandonReleasesTheReservedStorage) {
  ValueSeqDa seq;
  ASSERT_NE(seq.Reserve(DT_STRING, 3), nullptr);
  seq.Abandon();
  EXPECT_FALSE(seq.IsPending());
  EXPECT_EQ(seq.GetType(), DT_UNKNOWN);
  EXPECT_EQ(seq.GetData(), nullptr);
  // The sequence is still alive here, so Abandon itself gave the storage back, not the destructor.
  EXPECT_EQ(zolhost::ReleasedCalls(DT_STRING, 3), 1);

  // Commit and Abandon leave a settled sequence alone.
  seq.AssignLong(9);
  seq.Abandon();
  // On a pending sequence Commit(0) would set the count to 0; here the count must stay 1.
  seq.Commit(0);
  EXPECT_EQ(seq.GetCount(), 1);
  EXPECT_EQ(seq.GetFirstInt32(), 9);
}

TEST_F(ValueSeqTest, ReserveRefusalsLeaveTheOldContents) {
  ValueSeqDa seq;
  seq.AssignLong(7);
  struct Case {
    const char* what;
    cDataTypeDa type;
    int32_t count;
    int failAllocations;
  };
  const Case cases[] = {
      {"no elements", DT_ID, 0, 0},         {"negative count", DT_ID, -3, 0},
      {"no element layout", DT_BLOB, 2, 0}, {"unknown code", static_cast<cDataTypeDa>(99), 2, 0},
      {"host out of memory", DT_ID, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zolhost::FailNextAllocations(c.failAllocations);
    EXPECT_EQ(seq.Reserve(c.type, c.count), nullptr);
    zolhost::FailNextAllocations(c.failAllocations);
    EXPECT_EQ(StatusOf([&] { seq.ReserveOrThrow(c.type, c.count); }), ErrOutOfMemory);
    EXPECT_FALSE(seq.IsPending());
    EXPECT_EQ(seq.GetFirstInt32(), 7);
  }
  EXPECT_EQ(zolhost::ReleasedCalls(DT_LONG, 1), 0);

  // A successful reservation releases the old contents, once.
  ASSERT_NE(seq.ReserveOrThrow(DT_ID, 2), nullptr);
  EXPECT_EQ(zolhost::ReleasedCalls(DT_LONG, 1), 1);
}

// A host that hands out storage for any type: types without element layout must not reach it.
int g_generousNews = 0;
// Hands out the same static block on every call and counts the calls. The block is not from the
// heap, so the matching delete must do nothing.
void* GenerousNew(int32_t, int32_t) {
  ++g_generousNews;
  static uint64_t storage[8];
  return storage;
}
void IgnoreDelete(int32_t, void*) {}

TEST_F(ValueSeqTest, TypesWithoutElementLayoutNeverReachTheHost) {
  SetHostAllocator({&GenerousNew, &IgnoreDelete});
  const uint64_t source[2] = {};
  ValueSeqDa seq;
  // Code 0 is DT_UNKNOWN, the type of an all-zero sequence.
  for (const int32_t type : {10, 15, -1, 0}) {
    EXPECT_EQ(seq.Reserve(static_cast<cDataTypeDa>(type), 2), nullptr) << type;
    seq.Assign(static_cast<cDataTypeDa>(type), source, 2);
  }
  EXPECT_EQ(g_generousNews, 0);
  EXPECT_EQ(seq.GetData(), nullptr);
}

TEST_F(ValueSeqTest, BorrowedStorageIsNeverReleased) {
  std::array<uint8_t, 5> bytes{1, 2, 3, 4, 5};
  {
    ValueSeqDa wrapper(DT_BYTE, 5, bytes.data(), false);
    EXPECT_EQ(wrapper.GetData(), bytes.data());
    EXPECT_EQ(wrapper.GetCount(), 5);
    // The first Disown turns owned storage into borrowed storage. The second has nothing left to
    // give up and returns false.
    EXPECT_TRUE(wrapper.Disown());
    EXPECT_FALSE(wrapper.Disown());
    EXPECT_TRUE(wrapper.IsBorrowed());
    wrapper.Clear();
    EXPECT_FALSE(wrapper.IsBorrowed());
    EXPECT_EQ(wrapper.GetData(), nullptr);
    wrapper.Reserve(DT_BYTE, 1);  // Clear dropped Borrowed: new storage is owned and released
  }
  {
    ValueSeqDa wrapper(DT_BYTE, 5, bytes.data(), false);
    wrapper.Disown();
  }  // going away forgets borrowed storage too
  EXPECT_EQ(zolhost::BadReleases(), 0);
  // The one release is the block reserved after Clear: it was never committed, yet the destructor
  // gives it back.
  EXPECT_EQ(zolhost::ReleasedCalls(DT_BYTE, 1), 1);
}

TEST_F(ValueSeqTest, WrapTakesOverOrCopiesTheCallerStorage) {
  void* storage = DaNew(DT_DOUBLE, 2);
  {
    // Passing false means no copy: the sequence takes the pointer itself and, without Disown,
    // releases it.
    ValueSeqDa taken(DT_DOUBLE, 2, storage, false);
    EXPECT_EQ(taken.GetData(), storage);
  }  // owned without Disown: released with its own type
  EXPECT_EQ(zolhost::ReleasedCalls(DT_DOUBLE, 2), 1);

  int16_t values[3] = {1, -2, 3};
  ValueSeqDa copied(DT_SHORT, 3, values, true);
  ASSERT_NE(copied.GetData(), static_cast<void*>(values));
  EXPECT_EQ(std::memcmp(copied.GetData(), values, sizeof values), 0);
  EXPECT_EQ(zolhost::NewCalls(DT_SHORT, 3), 1);

  // With a count of 0 the pointer is not kept, so the stack array does not reach the host even
  // without Disown. The type is still recorded.
  ValueSeqDa empty(DT_SHORT, 0, values, false);
  EXPECT_EQ(empty.GetData(), nullptr);
  EXPECT_EQ(empty.GetType(), DT_SHORT);
}

TEST_F(ValueSeqTest, AssignCopiesEveryTypeWithElementsIntoNewHostStorage) {
  alignas(16) uint8_t source[3 * 16];
  for (std::size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
  const cDataTypeDa types[] = {DT_BYTE, DT_SHORT, DT_LONG,      DT_LONGLONG, DT_FLOAT,  DT_DOUBLE,
                               DT_DATE, DT_ID,    DT_ULONGLONG, DT_ULONG,    DT_USHORT, DT_SBYTE};
  for (const cDataTypeDa type : types) {
    SCOPED_TRACE(type);
    ValueSeqDa seq;
    seq.AssignLong(1);
    seq.Assign(type, source, 3);
    EXPECT_EQ(seq.GetType(), type);
    EXPECT_EQ(seq.GetCount(), 3);
    ASSERT_NE(seq.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(seq.GetData(), source, 3 * ElementSize(type)), 0);
    EXPECT_EQ(zolhost::NewCalls(type, 3), 1);
    seq.Clear();
    EXPECT_EQ(zolhost::ReleasedCalls(type, 3), 1);
  }
  EXPECT_EQ(zolhost::ReleasedCalls(DT_LONG, 1), static_cast<int>(std::size(types)));
}

TEST_F(ValueSeqTest, AssignWithoutElementsKeepsTheTypeAndAllocatesNothing) {
  const int32_t values[2] = {1, 2};
  ValueSeqDa seq;
  for (const int32_t count : {0, -4}) {
    seq.AssignLong(3);
    seq.Assign(DT_LONG, values, count);
    EXPECT_EQ(seq.GetType(), DT_LONG);
    // A negative count is stored as given, so a reader of GetCount has to expect -4 as well as 0.
    EXPECT_EQ(seq.GetCount(), count);
    EXPECT_EQ(seq.GetData(), nullptr);
  }
  EXPECT_EQ(zolhost::NewCalls(DT_LONG, 0), 0);
  // Each round released the long that AssignLong had stored, although nothing replaced it.
  EXPECT_EQ(zolhost::ReleasedCalls(DT_LONG, 1), 2);
}

TEST_F(ValueSeqTest, AssignOfTypesWithoutLayoutAndFailedAllocations) {
  const int32_t values[2] = {1, 2};
  ValueSeqDa seq;
  seq.AssignLong(7);
  // Three types that cannot be copied: each call is ignored and the 7 survives, unlike DT_UNKNOWN
  // and a null source below, which empty the sequence.
  seq.Assign(DT_BLOB, values, 2);
  seq.Assign(static_cast<cDataTypeDa>(-1), values, 2);
  seq.Assign(static_cast<cDataTypeDa>(15), values, 2);
  EXPECT_EQ(seq.GetFirstInt32(), 7);

  seq.Assign(DT_UNKNOWN, values, 2);
  EXPECT_EQ(seq.GetType(), DT_UNKNOWN);
  EXPECT_EQ(seq.GetData(), nullptr);

  seq.AssignLong(7);
  seq.Assign(DT_LONG, nullptr, 2);
  EXPECT_EQ(seq.GetType(), DT_UNKNOWN);
  EXPECT_EQ(seq.GetCount(), 0);

  // A failed allocation is no error: the old contents are gone and the sequence is empty.
  seq.AssignLong(7);
  zolhost::FailNextAllocations(1);
  seq.Assign(DT_LONG, values, 2);
  EXPECT_EQ(seq.GetType(), DT_UNKNOWN);
  EXPECT_EQ(seq.GetData(), nullptr);
  // The three releases belong to DT_UNKNOWN, the null source and the failed allocation. Reserve
  // differs in the last case: it keeps the old contents.
  EXPECT_EQ(zolhost::ReleasedCalls(DT_LONG, 1), 3);
}

TEST_F(ValueSeqTest, AssignFromItsOwnElements) {
  const int32_t values[3] = {4, 5, 6};
  ValueSeqDa seq;
  seq.Assign(DT_LONG, values, 3);
  // The source lies inside the storage being replaced. The copy has to be finished before the old
  // block is released, or it would read freed memory.
  seq.Assign(DT_LONG, static_cast<int32_t*>(seq.GetData()) + 1, 2);
  ASSERT_EQ(seq.GetCount(), 2);
  EXPECT_EQ(static_cast<int32_t*>(seq.GetData())[0], 5);
  EXPECT_EQ(static_cast<int32_t*>(seq.GetData())[1], 6);
}

TEST_F(ValueSeqTest, StringsAreIndependentCopiesInHostElements) {
  orv::plinth::StringBase texts[2] = {orv::plinth::StringBase(u"alias"),
                                      orv::plinth::StringBase(u"a longer second text")};
  ValueSeqDa seq;
  seq.Assign(DT_STRING, texts, 2);
  ASSERT_EQ(seq.GetCount(), 2);
  auto* elements = static_cast<zol::WideString*>(seq.GetData());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(orv::plinth::StringBase::fromHost(elements[i]).view(), texts[i].view());
    // Each element has a buffer of its own, and its end points at the terminating zero, which is
    // outside the text.
    EXPECT_NE(elements[i].begin, texts[i].c_str());
    EXPECT_EQ(*elements[i].end, u'\0');
  }
  EXPECT_NE(elements[0].begin, elements[1].begin);
  texts[0] = u"changed";
  EXPECT_EQ(seq.GetFirstString().view(), u"alias");
  // Handing the sequence to DaDelete frees every element buffer (leak detection shows it).
}

TEST_F(ValueSeqTest, SingleValueAssignments) {
  ValueSeqDa seq;
  seq.AssignString(u"text");
  EXPECT_EQ(seq.GetType(), DT_STRING);
  EXPECT_EQ(seq.GetFirstString().view(), u"text");
  seq.AssignString(u"");
  // Empty text is still one element, unlike an Assign with a count of 0.
  EXPECT_EQ(seq.GetCount(), 1);
  EXPECT_TRUE(seq.GetFirstString().empty());

  // No object exists at this address, so AssignId may store the pointer but must not call through
  // it.
  auto* handle = reinterpret_cast<IPluginInstanceDa*>(static_cast<uintptr_t>(0x1234));
  seq.AssignId(handle);
  EXPECT_EQ(seq.GetType(), DT_ID);
  EXPECT_EQ(seq.GetCount(), 1);
  EXPECT_EQ(*static_cast<IPluginInstanceDa**>(seq.GetData()), handle);

  zolhost::FailNextAllocations(1);
  seq.AssignString(u"lost");
  EXPECT_EQ(seq.GetType(), DT_UNKNOWN);
  // "text" went when the empty text replaced it, and the empty text when the handle did. The
  // failed AssignString then released the handle.
  EXPECT_EQ(zolhost::ReleasedCalls(DT_STRING, 1), 2);
  EXPECT_EQ(zolhost::ReleasedCalls(DT_ID, 1), 1);
}

TEST_F(ValueSeqTest, SwapExchangesAllFields) {
  ValueSeqDa a;
  ValueSeqDa b;
  a.AssignLong(1);
  ASSERT_NE(b.Reserve(DT_DOUBLE, 2), nullptr);
  a.Swap(b);
  // The pending state moves with the storage, so a can now commit what b reserved.
  EXPECT_TRUE(a.IsPending());
  EXPECT_FALSE(b.IsPending());
  EXPECT_EQ(b.GetFirstInt32(), 1);
  a.Commit(2);
  EXPECT_EQ(a.GetType(), DT_DOUBLE);
}

TEST_F(ValueSeqTest, ElementAtPerType) {
  uint8_t storage[4 * 24] = {};
  struct Case {
    cDataTypeDa type;
    std::size_t size;
  };
  const Case cases[] = {{DT_BYTE, 1},  {DT_SHORT, 2},     {DT_LONG, 4},  {DT_LONGLONG, 8},
                        {DT_FLOAT, 4}, {DT_DOUBLE, 8},    {DT_DATE, 16}, {DT_STRING, 24},
                        {DT_ID, 8},    {DT_ULONGLONG, 8}, {DT_ULONG, 4}, {DT_USHORT, 2},
                        {DT_SBYTE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ValueSeqDa seq(c.type, 4, storage, false);
    seq.Disown();
    EXPECT_EQ(seq.ElementAt(0), storage);
    EXPECT_EQ(seq.ElementAt(3), storage + 3 * c.size);
    EXPECT_EQ(StatusOf([&] { seq.ElementAt(4); }), ErrOutOfRange);
    EXPECT_EQ(StatusOf([&] { seq.ElementAt(-1); }), ErrOutOfRange);
  }
  for (const int32_t type : {0, 10, 15, -1}) {
    ValueSeqDa seq(static_cast<cDataTypeDa>(type), 4, storage, false);
    seq.Disown();
    EXPECT_EQ(StatusOf([&] { seq.ElementAt(0); }), ErrUnknownDataType);
  }
  zol::ValueSeq noData{nullptr, 0, DT_LONG, 3, 0};
  EXPECT_EQ(StatusOf([&] { ValueSeqDa::FromHost(noData).ElementAt(0); }), ErrNullPointer);
}

TEST_F(ValueSeqTest, GetFirstStringChecksTypeThenCountThenData) {
  const int32_t one = 1;
  ValueSeqDa seq;
  // Both the type and the count are wrong here; the type has to be reported first.
  seq.Assign(DT_LONG, &one, 0);
  EXPECT_EQ(StatusOf([&] { seq.GetFirstString(); }), ErrTypeMismatch);
  seq.AssignLong(1);
  EXPECT_EQ(StatusOf([&] { seq.GetFirstString(); }), ErrTypeMismatch);
  // With a count of 0 the source is not read, so a pointer to an int will do. The type is kept,
  // which lets the count check be reached.
  seq.Assign(DT_STRING, &one, 0);
  EXPECT_EQ(StatusOf([&] { seq.GetFirstString(); }), ErrOutOfRange);
  ASSERT_NE(seq.Reserve(DT_STRING, 1), nullptr);
  EXPECT_EQ(StatusOf([&] { seq.GetFirstString(); }), ErrTypeMismatch);  // pending reads as type 0

  zol::ValueSeq noData{nullptr, 0, DT_STRING, 1, 0};
  EXPECT_EQ(StatusOf([&] { ValueSeqDa::FromHost(noData).GetFirstString(); }), ErrNullPointer);
  // A host element without a buffer reads as the empty text.
  zol::WideString element{nullptr, nullptr, nullptr};
  zol::ValueSeq unbuffered{&element, 0, DT_STRING, 1, 0};
  EXPECT_TRUE(ValueSeqDa::FromHost(unbuffered).GetFirstString().empty());
}

}  // namespace
