// Whatever an operation throws ends as a status code; nothing passes the handler.
#include "driver/status_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "support/exceptions.h"

namespace {

namespace ex = orv::plinth::exception;

// A thrown DataCache code comes back unchanged, while exception types are grouped: OutOfRange2,
// BoundExceeded and BufferOverflow all end as ErrOutOfRange, and a thrown int ends as
// ErrInvalidState just as a plain std::runtime_error does.
TEST(StatusGuard, EveryKindOfFailureEndsAsItsCode) {
  const struct {
    const char* what;
    // Each lambda has a type of its own; std::function gives them one type, so that they fit into
    // the same array.
    std::function<void()> fail;
    int32_t code;
  } cases[] = {
      {"status code", [] { throw DataCache::ErrEntityNotFound; }, DataCache::ErrEntityNotFound},
      {"bad_alloc", [] { throw std::bad_alloc(); }, DataCache::ErrOutOfMemory},
      {"parser out of memory", [] { throw xercesc::OutOfMemoryException(); },
       DataCache::ErrOutOfMemory},
      {"OutOfRange2", [] { throw ex::OutOfRange2("offset"); }, DataCache::ErrOutOfRange},
      {"BoundExceeded", [] { throw ex::BoundExceeded(); }, DataCache::ErrOutOfRange},
      {"BufferOverflow", [] { throw ex::BufferOverflow(); }, DataCache::ErrOutOfRange},
      {"Nonexistent", [] { throw ex::NonexistentException(); }, DataCache::ErrNotFound},
      {"InvalidSequence", [] { throw ex::InvalidSequence(); }, DataCache::ErrTypeMismatch},
      {"InvalidLocale", [] { throw ex::InvalidLocale(); }, DataCache::ErrTypeMismatch},
      {"AccessDenied", [] { throw ex::AccessDenied("key"); }, DataCache::ErrNotAllowed},
      {"FileAlreadyExists", [] { throw ex::FileAlreadyExists(); }, DataCache::ErrNotAllowed},
      {"FileWriteFailed", [] { throw ex::FileWriteFailed(); }, DataCache::ErrInvalidState},
      {"PosixError", [] { throw orv::plinth::osdep::PosixError(5); }, DataCache::ErrInvalidState},
      {"std::exception", [] { throw std::runtime_error("x"); }, DataCache::ErrInvalidState},
      {"anything", [] { throw 42; }, DataCache::ErrInvalidState},
  };
  for (const auto& c : cases) {
    // A fresh status for each row, so that a code left by the row before cannot satisfy this one.
    int32_t status = 0;
    DataCache::Guard(&status, c.fail);
    EXPECT_EQ(status, c.code) << c.what;
  }
}

TEST(StatusGuard, SuccessLeavesTheStatusAndAnswersTheResult) {
  // The start value is not 0, so a Guard that wrote 0 on success would be noticed.
  int32_t status = 7;
  EXPECT_EQ(DataCache::Guard(&status, [] { return 5; }), 5);
  EXPECT_EQ(status, 7);
  // The return type is spelled out because a lambda that only throws would be deduced as void, and
  // there would be no result to compare. The failed call answers 0.
  EXPECT_EQ(DataCache::Guard(&status, []() -> int { throw DataCache::ErrNoModel; }), 0);
  EXPECT_EQ(status, DataCache::ErrNoModel);
  // Without a status a failure is dropped.
  EXPECT_NO_THROW(DataCache::Guard(nullptr, [] { throw DataCache::ErrNoModel; }));
}

}  // namespace
