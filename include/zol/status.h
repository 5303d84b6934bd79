// Status codes reported by every export and thrown inside the driver as C++ exceptions.
#pragma once

#include <cstdint>

namespace DataCache {

// 0 is success. The caller sets its status to 0 before a call; the driver writes a code only on
// failure (a few exports write 0 themselves). The type keeps default visibility so that a code
// thrown inside the driver library (for example by an instance handle's GetHostPointer) can be
// caught by a host built as another shared object.
enum __attribute__((visibility("default"))) cErrCodeDa : int32_t {
  Ok = 0,
  ErrNotAvailable = 1,       // not available for this driver or object
  ErrOutOfRange = 14,        // index or count outside a value sequence, too many values
  ErrNotFound = 16,          // no instance for the key, or not of the expected kind
  ErrUnknownDataType = 20,   // data type code the value layer does not know
  ErrNoValue = 21,           // container holds no data or names no attribute
  ErrTypeMismatch = 23,      // value's type does not fit and cannot be converted
  ErrNullPointer = 26,       // a required buffer or argument is missing
  ErrEntityNotFound = 31,    // entity not registered, of the wrong kind, or without element
  ErrInvalidInstance = 34,   // instance handle not valid (any longer)
  ErrUnknownAttribute = 35,  // instance has no attribute of that name
  ErrDuplicateEntity = 42,   // entity name registered twice while binding
  ErrNoHostAllocator = 60,   // host module exports no "DaNew" or no "DaDelete"
  ErrNotImplemented = 61,    // operation not implemented by the driver
  ErrNoConfiguration = 62,   // configuration missing or initialisation parameters incomplete
  ErrNoModel = 64,           // no application model given
  ErrInvalidState = 65,      // needed object missing or in the wrong state
  ErrNotAllowed = 69,        // not allowed for this entity, instance or environment
  ErrOutOfMemory = 81,       // an allocation failed
  ErrNoHostPointer = 82,     // instance handle has no host pointer attached
  ErrInvalidMode = 157,      // DriverInit mode other than 0 and 1
};

static_assert(sizeof(cErrCodeDa) == 4, "status codes are 32-bit");

}  // namespace DataCache
