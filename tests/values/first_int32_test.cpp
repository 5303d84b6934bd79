// The first element of a sequence read as a signed 32-bit integer, per element type.
#include <cmath>
#include <cstring>
#include <limits>

#include "host_allocation.h"
#include "values/value_seq.h"

using namespace DataCache;

namespace {

using FirstInt32Test = HostAllocation;

struct Conversion {
  const char* what;
  cDataTypeDa type;
  unsigned char element[8];  // the element's bytes (only the first ElementSize are used)
  int32_t expected;
};

// Copies the value's own bytes into the row, so T must have the width that the given type stands
// for and be at most 8 bytes. Bytes beyond a shorter value stay zero.
template <typename T>
Conversion Of(const char* what, cDataTypeDa type, T value, int32_t expected) {
  Conversion c{what, type, {}, expected};
  std::memcpy(c.element, &value, sizeof value);
  return c;
}

TEST_F(FirstInt32Test, NumericTypesConvert) {
  // Wide integers keep their low 32 bits: 4294967301 is 2^32 + 5 and gives 5. Floating values are
  // truncated toward zero before the range matters, so 2147483647.9 still fits as INT32_MAX, while
  // 2147483648.0 does not. Out-of-range values and NaN give INT32_MIN, which a caller therefore
  // cannot tell from a genuine INT32_MIN.
  const Conversion cases[] = {
      Of("byte zero-extended", DT_BYTE, uint8_t{200}, 200),
      Of("signed byte", DT_SBYTE, int8_t{-3}, -3),
      Of("short sign-extended", DT_SHORT, int16_t{-2}, -2),
      Of("unsigned short zero-extended", DT_USHORT, uint16_t{65535}, 65535),
      Of("long", DT_LONG, int32_t{-123456}, -123456),
      Of("unsigned long as signed bits", DT_ULONG, uint32_t{4294967295u}, -1),
      Of("long long low bits", DT_LONGLONG, int64_t{4294967301}, 5),
      Of("negative long long", DT_LONGLONG, int64_t{-7}, -7),
      Of("unsigned long long low bits", DT_ULONGLONG, uint64_t{0xFFFFFFFF80000000u}, INT32_MIN),
      Of("double truncated", DT_DOUBLE, 2.9, 2),
      Of("negative double truncated", DT_DOUBLE, -2.9, -2),
      Of("double too large", DT_DOUBLE, 1e12, INT32_MIN),
      Of("double too small", DT_DOUBLE, -2147483649.0, INT32_MIN),
      Of("largest double in range", DT_DOUBLE, 2147483647.9, INT32_MAX),
      Of("smallest double in range", DT_DOUBLE, -2147483648.9, INT32_MIN),
      Of("double just out of range", DT_DOUBLE, 2147483648.0, INT32_MIN),
      Of("double NaN", DT_DOUBLE, std::numeric_limits<double>::quiet_NaN(), INT32_MIN),
      Of("double infinity", DT_DOUBLE, -std::numeric_limits<double>::infinity(), INT32_MIN),
      Of("float truncated", DT_FLOAT, -7.75f, -7),
      Of("float too large", DT_FLOAT, 3e9f, INT32_MIN),
      Of("float NaN", DT_FLOAT, std::numeric_limits<float>::quiet_NaN(), INT32_MIN),
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.what);
    ValueSeqDa seq;
    seq.Assign(c.type, c.element, 1);
    EXPECT_EQ(seq.GetFirstInt32(), c.expected);
  }
}

TEST_F(FirstInt32Test, FailuresByCountDataAndType) {
  const int64_t zeros[3] = {};
  ValueSeqDa seq;
  for (const cDataTypeDa type :
       {DT_DATE, DT_ID, DT_BLOB, DT_UNKNOWN, static_cast<cDataTypeDa>(42)}) {
    SCOPED_TRACE(type);
    zol::ValueSeq raw{const_cast<int64_t*>(zeros), 0, type, 1, 0};
    EXPECT_EQ(StatusOf([&] { ValueSeqDa::FromHost(raw).GetFirstInt32(); }), ErrTypeMismatch);
  }
  seq.AssignString(u"12");
  EXPECT_EQ(StatusOf([&] { seq.GetFirstInt32(); }), ErrTypeMismatch);
  seq.Assign(DT_LONG, zeros, 0);
  EXPECT_EQ(StatusOf([&] { seq.GetFirstInt32(); }), ErrOutOfRange);
  seq.Assign(DT_STRING, zeros, 0);
  EXPECT_EQ(StatusOf([&] { seq.GetFirstInt32(); }), ErrOutOfRange);
  zol::ValueSeq noData{nullptr, 0, DT_LONG, 1, 0};
  EXPECT_EQ(StatusOf([&] { ValueSeqDa::FromHost(noData).GetFirstInt32(); }), ErrNoValue);
  ASSERT_NE(seq.Reserve(DT_LONG, 1), nullptr);
  EXPECT_EQ(StatusOf([&] { seq.GetFirstInt32(); }), ErrOutOfRange);  // pending reads as empty
}

}  // namespace
