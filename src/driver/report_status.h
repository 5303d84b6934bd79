// Writing a code into the caller's status.
#pragma once

#include <zol/status.h>

#include <cstdint>

namespace DataCache {

// Writes `code` into the caller's status; a null status pointer is skipped.
inline void ReportStatus(int32_t* status, int32_t code) noexcept {
  if (status != nullptr) *status = code;
}

}  // namespace DataCache
