// What the model may ask about the INI files a source manager's settings name, without reaching
// the INI operations below the manager.
#pragma once

#include <cstdint>

#include "platform/env.h"
#include "sources/source_manager.h"

namespace PlgCfg {

// Whether the store-types file that `manager` names (SettingStoreTypesFile) has a section `name`,
// compared case-insensitively in the user's locale; false when that setting cannot be read.
bool StoreTypesFileHasSection(iSourceManager& manager, zol::platform::Env& env,
                              const StringBase& name);

// Whether the file of file setting `setting` (SettingStoresFile, SettingStoreTypesFile) could take
// an edit now: it is there, not read-only, and its folder takes the new file an edit is built in;
// false when `manager` has no such file setting. Writes nothing.
bool SettingFileTakesEdits(iSourceManager& manager, zol::platform::Env& env, uint32_t setting);

}  // namespace PlgCfg
