// The cause of the failure a request met, kept from the layer that met it up to the driver.
//
// Status codes say only that a request failed (65: the state does not allow it, 69: not allowed).
// The layer that meets a failure knows more, for example that the file is read-only or that a
// name is taken; it records that here, on the thread that runs the request, and the driver object
// takes it when the request ends so that a host may ask for it. Recording changes no status.
#pragma once

#include <optional>
#include <string>

namespace zol::support {

struct FailureCause {
  std::string cause;  // a short English text (UTF-8), for messages
  std::string file;   // the file to blame (a UTF-8 path), or empty when no file is
};

// Records `cause` (and `file`, may be empty) as the current thread's failure, replacing the one
// recorded before: the last layer to record one, the one closest to the refusal, names it.
void RecordFailure(std::string cause, std::string file = {});
// The failure recorded on this thread since the last call, or none; clears the record.
std::optional<FailureCause> TakeFailure();

}  // namespace zol::support
