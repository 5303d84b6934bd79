/*
 * Turns a status code into its enumerator's name for readable messages, or into its number when
 * the code is not listed.
 */
#include <zol/status.h>
#include <zolhost/status_names.h>

namespace zolhost {

std::string StatusName(int32_t status) {
  switch (status) {
// The case label and the text come from the same token, so they cannot drift apart:
// ZOLHOST_NAME(Ok) returns "Ok". A new code needs its own line below.
#define ZOLHOST_NAME(Code) \
  case DataCache::Code:    \
    return #Code;
    ZOLHOST_NAME(Ok)
    ZOLHOST_NAME(ErrNotAvailable)
    ZOLHOST_NAME(ErrOutOfRange)
    ZOLHOST_NAME(ErrNotFound)
    ZOLHOST_NAME(ErrUnknownDataType)
    ZOLHOST_NAME(ErrNoValue)
    ZOLHOST_NAME(ErrTypeMismatch)
    ZOLHOST_NAME(ErrNullPointer)
    ZOLHOST_NAME(ErrEntityNotFound)
    ZOLHOST_NAME(ErrInvalidInstance)
    ZOLHOST_NAME(ErrUnknownAttribute)
    ZOLHOST_NAME(ErrDuplicateEntity)
    ZOLHOST_NAME(ErrNoHostAllocator)
    ZOLHOST_NAME(ErrNotImplemented)
    ZOLHOST_NAME(ErrNoConfiguration)
    ZOLHOST_NAME(ErrNoModel)
    ZOLHOST_NAME(ErrInvalidState)
    ZOLHOST_NAME(ErrNotAllowed)
    ZOLHOST_NAME(ErrOutOfMemory)
    ZOLHOST_NAME(ErrNoHostPointer)
    ZOLHOST_NAME(ErrInvalidMode)
#undef ZOLHOST_NAME
  }
  // Reached only by unlisted values; 1234, if unlisted, gives "status 1234".
  return "status " + std::to_string(status);
}

}  // namespace zolhost
