#include "model/store_type_keys.h"

#include <string>

#include "sources/guid_services.h"

namespace DataCache {

bool StoreTypeKeys::GuidText(orv::plinth::StringBase& key) const {
  GUID guid{};
  // Calling an empty std::function would throw, so it counts as having no GUID.
  if (source_ == nullptr || source_(&guid) < 0) return false;
  key = PlgCfg::StringFromCLSID(guid);
  return true;
}

orv::plinth::StringBase StoreTypeKeys::WeakKey() {
  ++counter_;
  orv::plinth::StringBase key(u"weak_guid_");
  for (char digit : std::to_string(counter_)) key.append(static_cast<char16_t>(digit));
  return key;
}

}  // namespace DataCache
