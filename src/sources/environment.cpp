#include "sources/environment.h"

#include "pe/module_file.h"
#include "registry/registry.h"
#include "sources/paths.h"
#include "support/exceptions.h"
#include "registry/reg_key.h"

namespace PlgCfg {

StringBase GetZolDir(zol::platform::Env& env, const StringBase& valueName) {
  zol::registry::RegistryKeyData key;
  if (zol::registry::OpenRegistryKey(env, zol::registry::RegistryRoot::LocalMachine,
                                     u"Software\\Orvelle\\Common\\ZOL", false, {}, key) != 0) {
    return StringBase();
  }
  const zol::registry::RegistryValue* value = key.FindValue(valueName.view());
  if (!value ||
      (value->type != zol::registry::kRegSz && value->type != zol::registry::kRegExpandSz)) {
    return StringBase();
  }
  StringBase text{std::u16string_view(zol::registry::RegistryValueText(*value))};
  if (!text.empty() && text.view().back() != u'/') text += u'/';
  return text;
}

StringBase GetSeekwellBinDir(zol::platform::Env& env) {
  try {
    orv::plinth::RegKey key(env, orv::plinth::RegKey::LocalMachine,
                            StringBase(u"Common\\Seekwell\\"), true);
    return key.ReadString(StringBase(u"binDir"), StringBase());
  } catch (const orv::plinth::osdep::OSException&) {
    return StringBase();
  }
}

StringBase GetProductVersion(zol::platform::Env& env, const StringBase& moduleFile) {
  if (moduleFile.empty()) return StringBase();
  return StringBase(
      std::u16string_view(zol::pe::ModuleProductVersion(env, NativePath(moduleFile))));
}

}  // namespace PlgCfg
