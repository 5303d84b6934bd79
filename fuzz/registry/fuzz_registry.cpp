// Feeds arbitrary bytes to the registry export parser and looks a few keys up in the result.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "registry/registry_file.h"

using zol::registry::RegistryRoot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The view carries its length, so zero bytes inside the input do not cut it short.
  zol::registry::RegistryContents contents = zol::registry::ParseRegistryExport(
      std::string_view(reinterpret_cast<const char*>(data), size));
  for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::ClassesRoot}) {
    // Besides plain paths, these try a trailing backslash, an empty path and a doubled backslash
    // between A and B.
    for (std::u16string_view path :
         {u"Software\\Orvelle\\Common\\ZOL", u"Software\\Orvelle\\Common\\Seekwell\\", u"A", u"",
          u"A\\\\B"}) {
      if (const zol::registry::RegistryKeyData* key = contents.FindKey(root, path)) {
        for (std::u16string_view name : {u"pluginDirEx", u"binDir", u""}) {
          if (const zol::registry::RegistryValue* value = key->FindValue(name)) {
            // The result is dropped: the call only runs the conversion on whatever value the input
            // produced.
            zol::registry::RegistryValueText(*value);
          }
        }
      }
    }
  }
  return 0;
}
