#include "sources/setting_files.h"

#include "sources/ini_access.h"

namespace PlgCfg {

bool StoreTypesFileHasSection(iSourceManager& manager, zol::platform::Env& env,
                              const StringBase& name) {
  StringBase file;
  if (!manager.GetSetting(SettingStoreTypesFile, file)) return false;
  return ini::SectionExists(env, name, file, false);
}

bool SettingFileTakesEdits(iSourceManager& manager, zol::platform::Env& env, uint32_t setting) {
  StringBase file;
  // No such file setting: that part is not kept in an INI file, and nothing can be edited there.
  if (!manager.GetSetting(setting, file)) return false;
  return ini::CanWrite(env, file);
}

}  // namespace PlgCfg
