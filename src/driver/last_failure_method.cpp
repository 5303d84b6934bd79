#include "driver/last_failure_method.h"

#include <zol/status.h>

#include "params/to_xml_stream.h"
#include "sources/paths.h"
#include "support/utf8.h"

namespace PLUGIN {

using orv::plinth::StringBase;

StringBase FailureText(std::string_view cause, const std::string& path) {
  ToXMLStream failure;
  failure.Add(u"failure", zol::support::DecodeUtf8(cause));
  if (!path.empty()) failure.Add(u"file", PlgCfg::FromNativePath(path).view());
  return failure.ToString();
}

int32_t WriteLastFailure(const std::optional<zol::support::FailureCause>& failure,
                         StringBase& text) {
  text = failure ? FailureText(failure->cause, failure->file) : StringBase();
  return DataCache::Ok;
}

}  // namespace PLUGIN
