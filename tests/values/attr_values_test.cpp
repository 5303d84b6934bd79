// Attribute value requests built by the host: window accessors and the attribute's name.
#include <climits>
#include <cstdlib>
#include <cstring>

#include <zol/host_interfaces.h>
#include <zol/task_memory.h>

#include "host_allocation.h"
#include "values/attr_values.h"

using namespace DataCache;

namespace {

using AttrValuesTest = HostAllocation;

// A host attribute object that answers its name the way a host does: a new buffer from TaskAlloc
// that becomes the driver's to free.
class NamedAttribute : public zol::AppAttribute {
 public:
  explicit NamedAttribute(const char16_t* name) : name_(name) {}
  int32_t Reserved0() override { return 0; }
  int32_t Reserved1() override { return 0; }
  int32_t Reserved2() override { return 0; }
  // The three pointers are begin, end and capacityEnd. The allocation has one extra unit for the
  // terminator, which the capacity leaves out: u"alias" takes 6 units, and both end and
  // capacityEnd point at the sixth.
  zol::WideString GetName() override {
    const std::size_t length = std::char_traits<char16_t>::length(name_);
    auto* buffer = static_cast<char16_t*>(zol::TaskAlloc((length + 1) * sizeof(char16_t)));
    std::memcpy(buffer, name_, (length + 1) * sizeof(char16_t));
    ++calls;
    return {buffer, buffer + length, buffer + length};
  }
  // Counts the names handed out, so a test can tell how often the host object was asked.
  int calls = 0;

 private:
  // Borrowed, not copied, so the text must outlive the attribute; the test passes a literal.
  const char16_t* name_;
};

TEST_F(AttrValuesTest, HostRequestIsReadInPlace) {
  NamedAttribute attribute(u"alias");
  zol::AttrValues raw{{}, 3, 7, &attribute};
  AttrValuesDa& request = AttrValuesDa::FromHost(raw);
  // Equal addresses show that the request is a view over raw, with the sequence at its very start,
  // and not a converted copy.
  EXPECT_EQ(static_cast<void*>(&request.GetSequence()), static_cast<void*>(&raw));
  EXPECT_EQ(request.GetStart(), 3);
  EXPECT_EQ(request.GetStartIndex(), 2);
  EXPECT_EQ(request.GetCount(), 7);
  EXPECT_EQ(request.GetAttribute(), &attribute);
  EXPECT_EQ(request.GetAttributeName().view(), u"alias");
  EXPECT_EQ(attribute.calls, 1);

  // A write through the view must land in the host's own struct, which is why the type is then
  // read from raw and not from request.
  request.GetSequence().AssignLong(11);
  EXPECT_EQ(raw.values.type, DT_LONG);
  ValueSeqDa::FromHost(raw.values).Clear();
}

TEST_F(AttrValuesTest, StartIndexTreatsStartsBelowOneAsOne) {
  struct Case {
    int32_t start;
    int32_t index;
  };
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{INT32_MAX, INT32_MAX - 1}, Case{0, 0},
                       Case{-1, 0}, Case{INT32_MIN, 0}}) {
    EXPECT_EQ(AttrValuesDa(c.start, 1, nullptr).GetStartIndex(), c.index) << c.start;
  }
}

TEST_F(AttrValuesTest, RequestWithoutAttributeHasNoValue) {
  // A request can be built without an attribute; the failure appears when the attribute or its
  // name is asked for, as ErrNoValue instead of a null result.
  AttrValuesDa request(1, 1, nullptr);
  EXPECT_EQ(StatusOf([&] { request.GetAttribute(); }), ErrNoValue);
  EXPECT_EQ(StatusOf([&] { request.GetAttributeName(); }), ErrNoValue);
}

TEST_F(AttrValuesTest, HoldsOneValueOnlyForStartOneCountOneAndTheType) {
  struct Case {
    int32_t start;
    int32_t count;
    cDataTypeDa asked;
    bool holds;
  };
  const Case cases[] = {
      {1, 1, DT_LONG, true},  {1, 1, DT_STRING, false}, {2, 1, DT_LONG, false},
      {0, 1, DT_LONG, false}, {1, 2, DT_LONG, false},   {1, 0, DT_LONG, false},
  };
  for (const Case& c : cases) {
    AttrValuesDa request(c.start, c.count, nullptr);
    request.GetSequence().AssignLong(1);
    EXPECT_EQ(request.HoldsOneValueOf(c.asked), c.holds) << c.start << " " << c.count;
  }
}

}  // namespace
