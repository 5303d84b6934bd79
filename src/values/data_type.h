// Element layouts of the data type codes.
#pragma once

#include <cstddef>

#include <zol/values.h>

namespace DataCache {

// Size in bytes of one element of `type`; 0 for DT_UNKNOWN, DT_BLOB and unknown codes, which have
// no element layout.
constexpr std::size_t ElementSize(cDataTypeDa type) noexcept {
  switch (type) {
    case DT_BYTE:
    case DT_SBYTE:
      return 1;
    case DT_SHORT:
    case DT_USHORT:
      return 2;
    case DT_LONG:
    case DT_ULONG:
    case DT_FLOAT:
      return 4;
    case DT_LONGLONG:
    case DT_ULONGLONG:
    case DT_DOUBLE:
    case DT_ID:
      return 8;
    case DT_DATE:
      return sizeof(zol::TimeStamp);
    case DT_STRING:
      return sizeof(zol::WideString);
    default:
      return 0;
  }
}

}  // namespace DataCache
