// Turning failures into the caller's status.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "driver/report_status.h"
#include "ini/request_scope.h"

namespace DataCache {

// The status code for the exception being handled; call only from inside a catch handler.
// A thrown cErrCodeDa is its own code; std::bad_alloc and the XML parser's out-of-memory
// exception are 81; the support library's exceptions map to the code naming their situation
// (ranges 14, missing objects 16, text that cannot be converted 23, refused access or existing
// objects 69, failed file or system operations and everything else 65).
int32_t CurrentFailureCode() noexcept;

// Runs `body` as one host request and answers its result; whatever it throws ends as the
// matching code in *status and the answer is a value-initialised result. Outputs written before a
// failure stay written. The request reads each configuration file once (a request scope), however
// many of its keys it needs.
template <class Body>
std::invoke_result_t<Body> Guard(int32_t* status, Body&& body) noexcept {
  const zol::ini::RequestScope request;
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    ReportStatus(status, CurrentFailureCode());
    if constexpr (!std::is_void_v<std::invoke_result_t<Body>>) return {};
  }
}

}  // namespace DataCache
