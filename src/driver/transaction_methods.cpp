#include "driver/transaction_methods.h"

#include <zol/status.h>

#include <utility>

#include "params/to_xml_stream.h"
#include "sources/paths.h"
#include "support/utf8.h"

namespace PLUGIN {
namespace {

using orv::plinth::StringBase;

// "<failure>cause</failure>[<file>path</file>]".
StringBase FailureText(std::string_view cause, const std::string& path = {}) {
  ToXMLStream text;
  text.Add(u"failure", zol::support::DecodeUtf8(cause));
  if (!path.empty()) text.Add(u"file", PlgCfg::FromNativePath(path).view());
  return text.ToString();
}

}  // namespace

int32_t DriverTransaction::Begin(zol::ini::IniFiles& files, std::vector<std::string> paths,
                                 StringBase& text) {
  if (open_) {
    text = FailureText("a transaction is open already");
    return DataCache::ErrInvalidState;
  }
  auto transaction = std::make_unique<zol::ini::Transaction>(files);
  const zol::ini::WriteStatus status = transaction->Include(std::move(paths));
  if (status != zol::ini::WriteStatus::Ok) {
    text = FailureText(zol::ini::Describe(status));
    return DataCache::ErrInvalidState;
  }
  open_ = std::move(transaction);
  text = StringBase();
  return DataCache::Ok;
}

int32_t DriverTransaction::Commit(StringBase& text) {
  if (!open_) {
    text = FailureText("no transaction is open");
    return DataCache::ErrInvalidState;
  }
  const std::unique_ptr<zol::ini::Transaction> ending = std::move(open_);
  const zol::ini::WriteStatus status = ending->Commit();
  if (status != zol::ini::WriteStatus::Ok) {
    text = FailureText(zol::ini::Describe(status), ending->failedPath());
    return DataCache::ErrInvalidState;
  }
  text = StringBase();
  return DataCache::Ok;
}

int32_t DriverTransaction::Discard(StringBase& text) {
  if (!open_) {
    text = FailureText("no transaction is open");
    return DataCache::ErrInvalidState;
  }
  open_.reset();
  text = StringBase();
  return DataCache::Ok;
}

}  // namespace PLUGIN
