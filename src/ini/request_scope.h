// One host request's look at the INI files.
#pragma once

#include <cstdint>

namespace zol::ini {

// While a scope is open on a thread, the INI engine asks the file system about each file once for
// that thread: a later read of a file already read in the scope answers from that read, or from
// the engine's own write made since, without a new look at the file. The driver opens one around
// every host request, so a request sees each file as it was when the request first looked, and
// the next request looks again. Scopes nest (the outermost counts); a thread outside every scope
// looks at the file on every read.
class RequestScope {
 public:
  RequestScope() noexcept;
  ~RequestScope();
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

  // The outermost scope open on this thread, 0 outside every scope. No two scopes of the process
  // share a number, so an answer remembered in one scope is never taken for another's.
  static uint64_t Current() noexcept;
};

}  // namespace zol::ini
