#include "sources/default_cfg_file.h"

#include "sources/resource_extract.h"
#include "sources/resource_reference.h"

namespace PlgCfg {

StringBase ResolveDefaultCfgFile(const StringBase& reference, const StringBase& binPath,
                                 const StringBase& storeTypeName, StringBase& heldFile) {
  if (!heldFile.empty()) return heldFile;
  StringBase tempFile;
  StringBase file = ResolveResourceReference(reference, u".stp", binPath, storeTypeName, tempFile);
  if (!tempFile.empty()) heldFile = tempFile;
  return file;
}

void ReleaseHeldFile(StringBase& heldFile) {
  if (heldFile.empty()) return;
  RemoveExtractedFile(heldFile);
  heldFile.clear();
}

}  // namespace PlgCfg
