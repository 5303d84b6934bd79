#include "sources/default_cfg_file.h"

#include <utility>

#include "sources/resource_reference.h"

namespace PlgCfg {

StringBase ResolveDefaultCfgFile(zol::platform::Env& env, const StringBase& reference,
                                 const StringBase& binPath, const StringBase& storeTypeName,
                                 ExtractedFile& heldFile) {
  if (!heldFile.empty()) return heldFile.path();
  ExtractedFile copy;
  StringBase file = ResolveResourceReference(env, reference, u".stp", binPath, storeTypeName, copy);
  if (!copy.empty()) heldFile = std::move(copy);
  return file;
}

}  // namespace PlgCfg
