/*
 * Pins down the checked integer conversion and the checked multiply and add. Values at the edge of
 * a target type's range must come through unchanged, and values beyond it must throw
 * exception::OutOfRange instead of wrapping. The exception also has to name the place of the
 * caller, not that of the cast itself.
 */
#include "support/numeric_cast.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace orv::plinth {
namespace {

TEST(NumericCast, AcceptsValuesThatFit) {
  EXPECT_EQ(0xFFFFFFFFu, NumericCast<uint32_t>(uint64_t{0xFFFFFFFF}));
  EXPECT_EQ(-128, NumericCast<int8_t>(-128));
  EXPECT_EQ(127u, NumericCast<uint8_t>(int64_t{127}));
  EXPECT_EQ(std::numeric_limits<int64_t>::max(),
            NumericCast<int64_t>(uint64_t{std::numeric_limits<int64_t>::max()}));
}

TEST(NumericCast, RejectsValuesThatDoNotFit) {
  EXPECT_THROW(NumericCast<uint32_t>(uint64_t{1} << 32), exception::OutOfRange);
  // A plain conversion would turn -1 into 0xFFFFFFFF, which is a valid uint32_t.
  EXPECT_THROW(NumericCast<uint32_t>(-1), exception::OutOfRange);
  // Same width, other sign: 0x80000000 is one above the int32_t maximum.
  EXPECT_THROW(NumericCast<int32_t>(uint32_t{0x80000000}), exception::OutOfRange);
  EXPECT_THROW(NumericCast<int64_t>(std::numeric_limits<uint64_t>::max()), exception::OutOfRange);
  EXPECT_THROW(NumericCast<uint8_t>(256), exception::OutOfRange);
  EXPECT_THROW(NumericCast<int8_t>(-129), exception::OutOfRange);
}

TEST(NumericCast, ReportsTheCallersPosition) {
  // The cast stands two lines further down; a line put between them changes the offset.
  const int line = __LINE__ + 2;
  try {
    (void)NumericCast<uint16_t>(70000);
    FAIL();
  } catch (const exception::OutOfRange& e) {
    EXPECT_NE(nullptr, std::strstr(e.file(), "numeric_cast_test.cpp"));
    EXPECT_EQ(line, e.line());
  }
}

TEST(CheckedArithmetic, ThrowsOnOverflow) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  EXPECT_EQ(size_t{6}, CheckedMultiply<size_t>(2, 3));
  EXPECT_EQ(size_t{0}, CheckedMultiply<size_t>(0, kMax));
  // For a size_t of n bits the first factor is 2^(n-1), so the product 2^n is one more than kMax.
  EXPECT_THROW(CheckedMultiply<size_t>(kMax / 2 + 1, 2), exception::OutOfRange);
  // The product is -2^32, below the int32_t minimum of -2^31.
  EXPECT_THROW(CheckedMultiply<int32_t>(-65536, 65536), exception::OutOfRange);
  EXPECT_EQ(kMax, CheckedAdd<size_t>(kMax - 1, 1));
  EXPECT_THROW(CheckedAdd<size_t>(kMax, 1), exception::OutOfRange);
}

}  // namespace
}  // namespace orv::plinth
