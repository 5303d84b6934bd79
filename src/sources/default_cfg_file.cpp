/*
 * Resolves a configuration file reference and tracks an extracted copy through the caller's
 * `heldFile`, which later calls reuse until ReleaseHeldFile deletes it.
 */
#include "sources/default_cfg_file.h"

#include "sources/resource_extract.h"
#include "sources/resource_reference.h"

namespace PlgCfg {

StringBase ResolveDefaultCfgFile(zol::platform::Env& env, const StringBase& reference, const StringBase& binPath,
                                 const StringBase& storeTypeName, StringBase& heldFile) {
  if (!heldFile.empty()) return heldFile;
  StringBase tempFile;
  StringBase file = ResolveResourceReference(env, reference, u".stp", binPath, storeTypeName, tempFile);
  // Only a copy is recorded, so ReleaseHeldFile never deletes a file found directly.
  if (!tempFile.empty()) heldFile = tempFile;
  return file;
}

void ReleaseHeldFile(zol::platform::Env& env, StringBase& heldFile) {
  if (heldFile.empty()) return;
  RemoveExtractedFile(env, heldFile);
  heldFile.clear();
}

}  // namespace PlgCfg
