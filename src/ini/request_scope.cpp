/*
 * Numbers each thread's outermost scope from one process-wide counter, which starts at 1 because 0
 * means no scope; inner scopes only move the depth.
 */
#include "ini/request_scope.h"

#include <atomic>

namespace zol::ini {

namespace {
std::atomic<uint64_t> nextScope{1};
thread_local uint64_t currentScope = 0;
thread_local uint32_t depth = 0;
}  // namespace

RequestScope::RequestScope() noexcept {
  if (depth++ == 0) currentScope = nextScope.fetch_add(1, std::memory_order_relaxed);
}

RequestScope::~RequestScope() {
  if (--depth == 0) currentScope = 0;
}

uint64_t RequestScope::Current() noexcept { return currentScope; }

}  // namespace zol::ini
