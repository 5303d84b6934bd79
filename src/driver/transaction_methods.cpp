#include "driver/transaction_methods.h"

#include <zol/status.h>

#include <utility>

#include "driver/last_failure_method.h"

namespace PLUGIN {

using orv::plinth::StringBase;

int32_t DriverTransaction::Refuse(std::string_view cause, StringBase& text,
                                  const std::string& path) {
  text = FailureText(cause, path);
  return DataCache::ErrInvalidState;
}

int32_t DriverTransaction::Begin(zol::ini::IniFiles& files, std::vector<std::string> paths,
                                 StringBase& text) {
  if (open_) return Refuse("a transaction is open already", text);
  auto transaction = std::make_unique<zol::ini::Transaction>(files);
  const zol::ini::WriteStatus status = transaction->Include(std::move(paths));
  if (status != zol::ini::WriteStatus::Ok)
    return Refuse(zol::ini::Describe(status), text, transaction->failedPath());
  open_ = std::move(transaction);
  text = StringBase();
  return DataCache::Ok;
}

int32_t DriverTransaction::Commit(StringBase& text) {
  if (!open_) return Refuse("no transaction is open", text);
  const std::unique_ptr<zol::ini::Transaction> ending = std::move(open_);
  const zol::ini::WriteStatus status = ending->Commit();
  if (status != zol::ini::WriteStatus::Ok)
    return Refuse(zol::ini::Describe(status), text, ending->failedPath());
  text = StringBase();
  return DataCache::Ok;
}

int32_t DriverTransaction::Discard(StringBase& text) {
  if (!open_) return Refuse("no transaction is open", text);
  open_.reset();
  text = StringBase();
  return DataCache::Ok;
}

}  // namespace PLUGIN
