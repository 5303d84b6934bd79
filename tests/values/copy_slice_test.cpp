// Windows of a block value copied into a request's sequence, and the failures of CopySlice.
#include <array>
#include <climits>
#include <vector>

#include "host_allocation.h"
#include "values/attr_values.h"
#include "values/value_seq.h"

using namespace DataCache;

namespace {

using CopySliceTest = HostAllocation;

std::vector<uint8_t> BytesOf(const ValueSeqDa& seq) {
  const auto* data = static_cast<const uint8_t*>(seq.GetData());
  return data == nullptr ? std::vector<uint8_t>{}
                         : std::vector<uint8_t>(data, data + seq.GetCount());
}

// Answers a request for a block the way a byte-block attribute does: the block is wrapped without
// copying, disowned, and the request's window is copied into the request's sequence.
void AnswerBlock(std::array<uint8_t, 5>& block, AttrValuesDa& request) {
  ValueSeqDa wrapper(DT_BYTE, static_cast<int32_t>(block.size()), block.data(), false);
  // The storage belongs to the caller's array, so ownership is given up before CopySlice, which
  // can fail and leave this function early.
  wrapper.Disown();
  // GetStartIndex has already turned the one-based start into a zero-based one and raised anything
  // below 1, so CopySlice gets no negative start from here.
  wrapper.CopySlice(request.GetStartIndex(), request.GetCount(), request.GetSequence());
  wrapper.Clear();
}

TEST_F(CopySliceTest, RequestWindowsOverAFiveByteBlock) {
  struct Case {
    int32_t start;
    int32_t count;
    cErrCodeDa status;
    std::vector<uint8_t> bytes;
  };
  // Start 6 is index 5, just past the last byte, and gives an empty success; start 7 is index 6
  // and fails. A count beyond the end is cut, so start 3 with count 10 gives the three bytes left.
  // Start -4 is moved to the first byte without shortening the window, so count 2 still gives two
  // bytes. A negative count acts as zero.
  const Case cases[] = {
      {1, 5, Ok, {1, 2, 3, 4, 5}},
      {1, 0, Ok, {}},
      {3, 10, Ok, {3, 4, 5}},
      {2, 2, Ok, {2, 3}},
      {5, 1, Ok, {5}},
      {6, 1, Ok, {}},
      {7, 1, ErrOutOfRange, {9}},
      {INT32_MAX, 1, ErrOutOfRange, {9}},
      {0, 2, Ok, {1, 2}},
      {-4, 2, Ok, {1, 2}},
      {INT32_MIN, 1, Ok, {1}},
      {2, INT32_MAX, Ok, {2, 3, 4, 5}},
      {1, -1, Ok, {}},
      {3, INT32_MIN, Ok, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
    std::array<uint8_t, 5> block{1, 2, 3, 4, 5};
    AttrValuesDa request(c.start, c.count, nullptr);
    // An old answer of 9, found nowhere in the block, shows whether the target was replaced or,
    // after ErrOutOfRange, left as it was.
    const uint8_t previous = 9;
    request.GetSequence().Assign(DT_BYTE, &previous, 1);
    EXPECT_EQ(StatusOf([&] { AnswerBlock(block, request); }), c.status);
    EXPECT_EQ(BytesOf(request.GetSequence()), c.bytes);
    if (c.status == Ok) {
      // The previous answer was released, exactly once, and nothing else was.
      EXPECT_EQ(zolhost::ReleasedCalls(DT_BYTE, 1), 1);
      // An empty window leaves the target with no type at all, not as a DT_BYTE sequence of length
      // zero.
      EXPECT_EQ(request.GetSequence().GetType(), c.bytes.empty() ? DT_UNKNOWN : DT_BYTE);
    }
    // Clear comes before the reset so that its own release is wiped from the records too;
    // otherwise the next case would not start counting from zero.
    request.GetSequence().Clear();
    zolhost::ResetAllocationRecords();
  }
}

TEST_F(CopySliceTest, CopyOntoItselfOrFromAPendingSequenceIsAnInvalidState) {
  ValueSeqDa seq;
  const int32_t values[2] = {1, 2};
  seq.Assign(DT_LONG, values, 2);
  EXPECT_EQ(StatusOf([&] { seq.CopySlice(0, 1, seq); }), ErrInvalidState);

  ValueSeqDa pending;
  ValueSeqDa target;
  ASSERT_NE(pending.Reserve(DT_LONG, 2), nullptr);
  EXPECT_EQ(StatusOf([&] { pending.CopySlice(0, 1, target); }), ErrInvalidState);
  // Index 5 lies beyond the two reserved elements, yet the status is still ErrInvalidState: the
  // pending state is reported ahead of the range.
  EXPECT_EQ(StatusOf([&] { pending.CopySlice(5, 1, target); }), ErrInvalidState);
}

TEST_F(CopySliceTest, NegativeStartIsOutOfRange) {
  const int32_t values[2] = {1, 2};
  ValueSeqDa source;
  source.Assign(DT_LONG, values, 2);
  ValueSeqDa target;
  // CopySlice does not raise negative starts itself. That is done by GetStartIndex, so a caller
  // passing its own index gets ErrOutOfRange.
  for (const int32_t start0 : {-1, INT32_MIN}) {
    EXPECT_EQ(StatusOf([&] { source.CopySlice(start0, 1, target); }), ErrOutOfRange) << start0;
  }
}

TEST_F(CopySliceTest, TypesWithoutElementLayoutFailOnlyWhenSomethingIsCopied) {
  uint8_t blob[4] = {};
  ValueSeqDa source(DT_BLOB, 4, blob, false);
  source.Disown();
  ValueSeqDa target;
  target.AssignLong(3);
  // The failure comes before the target is touched, so it still holds 3. Start 4 equals the count,
  // leaves nothing to copy and needs no element layout, so that call succeeds and empties the
  // target.
  EXPECT_EQ(StatusOf([&] { source.CopySlice(0, 1, target); }), ErrUnknownDataType);
  EXPECT_EQ(target.GetFirstInt32(), 3);
  EXPECT_EQ(StatusOf([&] { source.CopySlice(4, 1, target); }), Ok);
  EXPECT_EQ(target.GetType(), DT_UNKNOWN);
}

TEST_F(CopySliceTest, NothingToCopyLeavesAPendingTargetAlone) {
  const int32_t values[2] = {1, 2};
  ValueSeqDa source;
  source.Assign(DT_LONG, values, 2);
  ValueSeqDa target;
  ASSERT_NE(target.Reserve(DT_ID, 1), nullptr);
  // Start 2 equals the source's count, so nothing is copied. A target holding a value would be
  // emptied by this, but a reservation in progress has to survive it.
  source.CopySlice(2, 1, target);
  EXPECT_TRUE(target.IsPending());
}

TEST_F(CopySliceTest, SlicesOfStringsAreIndependentCopies) {
  const orv::plinth::StringBase texts[3] = {
      orv::plinth::StringBase(u"a"), orv::plinth::StringBase(u"b"), orv::plinth::StringBase(u"c")};
  ValueSeqDa source;
  source.Assign(DT_STRING, texts, 3);
  ValueSeqDa target;
  source.CopySlice(1, 5, target);
  source.Clear();
  ASSERT_EQ(target.GetCount(), 2);
  EXPECT_EQ(target.GetFirstString().view(), u"b");
  auto* elements = static_cast<zol::WideString*>(target.GetData());
  EXPECT_EQ(orv::plinth::StringBase::fromHost(elements[1]).view(), u"c");
}

TEST_F(CopySliceTest, FailedAllocationLeavesTheTargetEmpty) {
  const int32_t values[2] = {1, 2};
  ValueSeqDa source;
  source.Assign(DT_LONG, values, 2);
  ValueSeqDa target;
  target.AssignLong(5);
  // Armed only after both sequences are filled, so that the failure falls on the allocation in
  // CopySlice. The call reports no error; the caller can see the failure only from the empty
  // target, which has also lost its old value 5.
  zolhost::FailNextAllocations(1);
  source.CopySlice(0, 2, target);
  EXPECT_EQ(target.GetType(), DT_UNKNOWN);
  EXPECT_EQ(target.GetData(), nullptr);
}

}  // namespace
