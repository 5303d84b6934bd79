// Names of the driver's status codes, for messages and printing.
#pragma once

#include <zolhost/api.h>

#include <cstdint>
#include <string>

namespace zolhost {

// The enumerator name of a DataCache::cErrCodeDa value ("Ok", "ErrNotImplemented", ...), or
// "status <n>" for a code the driver does not define.
ZOLHOST_API std::string StatusName(int32_t status);

}  // namespace zolhost
