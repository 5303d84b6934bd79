#include "support/failure_cause.h"

#include <utility>

namespace zol::support {
namespace {

// One per thread: a request runs on one thread from start to end, and requests of other threads
// must not see its failure.
thread_local std::optional<FailureCause> recorded;

}  // namespace

void RecordFailure(std::string cause, std::string file) {
  recorded = FailureCause{std::move(cause), std::move(file)};
}

std::optional<FailureCause> TakeFailure() { return std::exchange(recorded, std::nullopt); }

}  // namespace zol::support
