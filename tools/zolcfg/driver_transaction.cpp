#include "driver_transaction.h"

#include <zol/status.h>

#include "names.h"
#include "refusal.h"

namespace zolcfg {

namespace {

// The text of the element `tag` in the method's result, empty when it has none.
std::string Element(const std::u16string& result, std::u16string_view tag) {
  const std::u16string open = u"<" + std::u16string(tag) + u">";
  const std::u16string close = u"</" + std::u16string(tag) + u">";
  const std::size_t begin = result.find(open);
  if (begin == std::u16string::npos) return {};
  const std::size_t end = result.find(close, begin + open.size());
  if (end == std::u16string::npos) return {};
  return Narrow(std::u16string_view(result).substr(begin + open.size(), end - begin - open.size()));
}

// "CAUSE (FILE)", the parts the result holds.
std::string Cause(const std::u16string& result) {
  std::string cause = Element(result, u"failure");
  const std::string file = Element(result, u"file");
  if (!file.empty()) cause += (cause.empty() ? "" : " ") + ("(" + file + ")");
  return cause;
}

}  // namespace

DriverTransaction::DriverTransaction(Session& session) : session_(session) {
  int32_t status = DataCache::Ok;
  const std::u16string result = session_.Method(u"TransactionBegin", status);
  if (status != DataCache::Ok)
    throw Refusal("the configuration files could not be locked: " + Cause(result), status,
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
    throw Refusal("the changes could not be written: " + Cause(result), status, "nothing was changed");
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
