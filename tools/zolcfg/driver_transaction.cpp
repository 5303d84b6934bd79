#include "driver_transaction.h"

#include <zol/status.h>

#include "refusal.h"

namespace zolcfg {

DriverTransaction::DriverTransaction(Session& session) : session_(session) {
  int32_t status = DataCache::Ok;
  const std::u16string result = session_.Method(u"TransactionBegin", status);
  if (status != DataCache::Ok)
    throw Refusal("the configuration files could not be locked: " + FailureCause(result), status,
                  "another program is changing them; try again");
  open_ = true;
}

DriverTransaction::~DriverTransaction() { Discard(); }

void DriverTransaction::Commit() {
  if (!open_) return;
  open_ = false;
  int32_t status = DataCache::Ok;
  const std::u16string result = session_.Method(u"TransactionCommit", status);
  if (status != DataCache::Ok)
    throw Refusal("the changes could not be written: " + FailureCause(result), status, "nothing was changed");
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
