#include "driver_transaction.h"

#include <zol/status.h>

#include <string>
#include <string_view>
#include <utility>

#include "refusal.h"

namespace zolcfg {

namespace {

// The driver's cause for a lock that another program held for the whole wait begins so; every
// other cause (a pipe, a link to nowhere, a failing disk) is not cured by trying again.
constexpr std::string_view kBusyCause = "busy";

}  // namespace

DriverTransaction::DriverTransaction(Session& session) : session_(session) {
  int32_t status = DataCache::Ok;
  const std::u16string result = session_.Method(u"TransactionBegin", status);
  if (status != DataCache::Ok) {
    std::string cause = FailureCause(result);
    std::string wayOut =
        cause.starts_with(kBusyCause) ? "another program is changing them; try again" : "";
    throw Refusal("the configuration files could not be locked", status, std::move(wayOut),
                  std::move(cause));
  }
  open_ = true;
}

DriverTransaction::~DriverTransaction() { Discard(); }

void DriverTransaction::Commit() {
  if (!open_) return;
  open_ = false;
  int32_t status = DataCache::Ok;
  const std::u16string result = session_.Method(u"TransactionCommit", status);
  if (status != DataCache::Ok)
    throw Refusal("the changes could not be written", status, "nothing was changed",
                  FailureCause(result));
}

void DriverTransaction::Discard() noexcept {
  if (!open_) return;
  open_ = false;
  int32_t status = DataCache::Ok;
  try {
    session_.Method(u"TransactionDiscard", status);
  } catch (...) {
    // Nothing was published; ending the driver object ends the transaction all the same.
  }
}

}  // namespace zolcfg
