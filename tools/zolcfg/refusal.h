// The ways a zolcfg command ends without doing its work, and the exit codes they give.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zolcfg {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // the driver refused, or the object does not exist
inline constexpr int kExitUsage = 2;

// A failing driver call: the status the driver wrote and the cause it gave for it ("CAUSE (FILE)",
// see FailureCause; empty when it knows none). Thrown by the session and turned into a Refusal by
// the command that knows what was being done.
struct DriverStatus {
  int32_t status;
  std::string cause;
};

// What zolcfg prints as its one line on standard error: what was refused, the driver's status
// (0 when the driver was not asked, for example for a name nobody bears), the cause the driver
// gave for it and the way out.
class Refusal : public std::runtime_error {
 public:
  Refusal(const std::string& what, int32_t status = 0, std::string wayOut = {},
          std::string cause = {})
      : std::runtime_error(what),
        status_(status),
        wayOut_(std::move(wayOut)),
        cause_(std::move(cause)) {}

  int32_t status() const noexcept { return status_; }
  const std::string& wayOut() const noexcept { return wayOut_; }
  const std::string& cause() const noexcept { return cause_; }
  // "WHAT: StatusName (n): CAUSE; WAY OUT", the parts that are there.
  std::string Line() const;

 private:
  int32_t status_;
  std::string wayOut_;
  std::string cause_;
};

// A refusal because what the command names is not there: no store type, store or file filter of
// that name, no icon.
class NotFound : public Refusal {
 public:
  using Refusal::Refusal;
};

// "CAUSE (FILE)" from the driver's failure text "<failure>CAUSE</failure><file>FILE</file>" (the
// answer of its transaction methods and of LastFailureGet), the parts it holds; empty for none.
std::string FailureCause(std::u16string_view text);

// A command line that names no valid command or argument (exit code 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zolcfg
