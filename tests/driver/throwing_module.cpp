// Throws a status code out of a library whose own symbols are all hidden, as the driver library's
// instance handles do towards their host.
#include <zol/status.h>

extern "C" __attribute__((visibility("default"))) void ZolTestThrowStatus(int32_t code) {
  throw static_cast<DataCache::cErrCodeDa>(code);
}
