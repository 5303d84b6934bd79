// Reading the first element of a value sequence as a signed 32-bit integer.
#include <cstring>

#include <zol/status.h>

#include "values/value_seq.h"

namespace DataCache {
namespace {

template <typename T>
T Load(const void* element) noexcept {
  T value;
  std::memcpy(&value, element, sizeof value);
  return value;
}

// Truncates toward zero; NaN and values outside the signed 32-bit range give INT32_MIN.
int32_t TruncateToInt32(double value) noexcept {
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  return INT32_MIN;
}

}  // namespace

int32_t ValueSeqDa::GetFirstInt32() const {
  if (GetCount() <= 0) throw ErrOutOfRange;
  const void* element = GetData();
  if (element == nullptr) throw ErrNoValue;
  switch (GetType()) {
    case DT_BYTE:
      return Load<uint8_t>(element);
    case DT_SBYTE:
      return Load<int8_t>(element);
    case DT_SHORT:
      return Load<int16_t>(element);
    case DT_USHORT:
      return Load<uint16_t>(element);
    case DT_LONG:
    case DT_ULONG:
      return static_cast<int32_t>(Load<uint32_t>(element));
    case DT_LONGLONG:
    case DT_ULONGLONG:
      return static_cast<int32_t>(static_cast<uint32_t>(Load<uint64_t>(element)));
    case DT_FLOAT:
      return TruncateToInt32(Load<float>(element));
    case DT_DOUBLE:
      return TruncateToInt32(Load<double>(element));
    default:
      throw ErrTypeMismatch;
  }
}

}  // namespace DataCache
