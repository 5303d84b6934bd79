// Data type codes and the binary layouts of the value containers shared by host and driver.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zol/wide_string.h>

namespace zol {
class AppAttribute;
}

namespace DataCache {

// Data type codes; also the first argument of the host's DaNew and DaDelete.
enum cDataTypeDa : int32_t {
  DT_UNKNOWN = 0,     // no element (empty sequence)
  DT_BYTE = 1,        // uint8_t
  DT_SHORT = 2,       // int16_t
  DT_LONG = 3,        // int32_t
  DT_LONGLONG = 4,    // int64_t
  DT_FLOAT = 5,       // float
  DT_DOUBLE = 6,      // double
  DT_DATE = 7,        // zol::TimeStamp, 16 bytes
  DT_STRING = 8,      // zol::WideString, 24 bytes
  DT_ID = 9,          // pointer to an instance handle, 8 bytes
  DT_BLOB = 10,       // no element layout
  DT_ULONGLONG = 11,  // uint64_t
  DT_ULONG = 12,      // uint32_t
  DT_USHORT = 13,     // uint16_t
  DT_SBYTE = 14,      // int8_t
};

}  // namespace DataCache

namespace zol {

// Bits of ValueSeq::flags.
enum : uint32_t {
  kSeqPending = 1u << 0,   // reserved storage is being filled in place
  kSeqBorrowed = 1u << 1,  // the storage is not owned by the sequence
};

// A typed array of elements whose storage comes from the host's DaNew. All-zero is empty.
struct ValueSeq {
  void* data;      // first element, or null
  uint32_t flags;  // kSeqPending, kSeqBorrowed
  int32_t type;    // DataCache::cDataTypeDa
  int32_t count;   // number of elements
  int32_t padding;
};

// An attribute value request: a sequence, a 1-based window of positions and the attribute.
struct AttrValues {
  ValueSeq values;
  int32_t start;            // 1-based position of the first wanted value
  int32_t count;            // number of values wanted
  AppAttribute* attribute;  // host attribute object, or null
};

// Seconds since 1904-01-01 00:00:00 as signed 128-bit fixed point with 64 fractional bits.
struct TimeStamp {
  uint64_t fraction;  // units of 2^-64 s
  int64_t seconds;    // signed whole seconds (two's complement of the whole 128-bit number)
};

static_assert(sizeof(ValueSeq) == 24 && offsetof(ValueSeq, data) == 0 &&
                  offsetof(ValueSeq, flags) == 8 && offsetof(ValueSeq, type) == 12 &&
                  offsetof(ValueSeq, count) == 16,
              "value sequence layout");
static_assert(sizeof(AttrValues) == 40 && offsetof(AttrValues, values) == 0 &&
                  offsetof(AttrValues, start) == 24 && offsetof(AttrValues, count) == 28 &&
                  offsetof(AttrValues, attribute) == 32,
              "attribute value request layout");
static_assert(sizeof(TimeStamp) == 16 && offsetof(TimeStamp, fraction) == 0 &&
                  offsetof(TimeStamp, seconds) == 8,
              "time stamp layout");
static_assert(sizeof(WideString) == 24, "string element layout");
static_assert(sizeof(void*) == 8, "DT_ID element layout");

}  // namespace zol
