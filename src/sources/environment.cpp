#include "sources/environment.h"

#include "platform/module_file.h"
#include "platform/registry.h"
#include "sources/paths.h"
#include "support/exceptions.h"
#include "support/reg_key.h"

namespace PlgCfg {

StringBase GetZolDir(const StringBase& valueName) {
  zol::platform::RegistryKeyData key;
  if (zol::platform::OpenRegistryKey(zol::platform::RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common\\ZOL",
                                     false, {}, key) != 0) {
    return StringBase();
  }
  const zol::platform::RegistryValue* value = key.FindValue(valueName.view());
  if (!value || (value->type != zol::platform::kRegSz && value->type != zol::platform::kRegExpandSz)) {
    return StringBase();
  }
  StringBase text{std::u16string_view(zol::platform::RegistryValueText(*value))};
  if (!text.empty() && text.view().back() != u'/') text += u'/';
  return text;
}

StringBase GetSeekwellBinDir() {
  try {
    orv::plinth::RegKey key(orv::plinth::RegKey::LocalMachine, StringBase(u"Common\\Seekwell\\"), true);
    return key.ReadString(StringBase(u"binDir"), StringBase());
  } catch (const orv::plinth::osdep::OSException&) {
    return StringBase();
  }
}

StringBase GetProductVersion(const StringBase& moduleFile) {
  if (moduleFile.empty()) return StringBase();
  return StringBase(std::u16string_view(zol::platform::ModuleProductVersion(NativePath(moduleFile))));
}

}  // namespace PlgCfg
