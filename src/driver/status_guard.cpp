#include "driver/status_guard.h"

#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "support/exceptions.h"

namespace DataCache {

int32_t CurrentFailureCode() noexcept {
  namespace ex = orv::plinth::exception;
  try {
    throw;
  } catch (cErrCodeDa code) {
    return code;
  } catch (const std::bad_alloc&) {
    return ErrOutOfMemory;
  } catch (const xercesc::OutOfMemoryException&) {
    // The XML parser reports exhausted memory with its own type, outside std::exception.
    return ErrOutOfMemory;
  } catch (const ex::OutOfRange&) {
    return ErrOutOfRange;
  } catch (const ex::BoundExceeded&) {
    return ErrOutOfRange;
  } catch (const ex::BufferOverflow&) {
    return ErrOutOfRange;
  } catch (const ex::NonexistentException&) {
    return ErrNotFound;
  } catch (const ex::InvalidSequence&) {
    return ErrTypeMismatch;
  } catch (const ex::DeserializationError&) {
    return ErrTypeMismatch;
  } catch (const ex::InvalidLocale&) {
    return ErrTypeMismatch;
  } catch (const ex::AccessDenied&) {
    return ErrNotAllowed;
  } catch (const ex::FileAlreadyExists&) {
    return ErrNotAllowed;
  } catch (const ex::ObjectAlreadyExists&) {
    return ErrNotAllowed;
  } catch (...) {
    // Failed file and system operations, invalid arguments or operations, and anything foreign:
    // the operation could not be carried out in the state it met.
    return ErrInvalidState;
  }
}

}  // namespace DataCache
