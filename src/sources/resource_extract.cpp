#include "sources/resource_extract.h"

#include <string>

#include "pe/module_file.h"
#include "platform/process_paths.h"
#include "platform/temp_file.h"
#include "sources/paths.h"

namespace PlgCfg {

bool LoadResource(const StringBase& module, int32_t number, const StringBase& type, std::string& bytes) {
  bytes.clear();
  const zol::pe::ResourceType resourceType = zol::pe::ResourceType::FromText(type.view());
  return zol::pe::LoadModuleResource(NativePath(module), resourceType, static_cast<uint16_t>(number & 0xFFFF),
                                           bytes);
}

StringBase ExtractResourceToTempFile(const StringBase& module, int32_t number, const StringBase& type) {
  std::string bytes;
  if (!LoadResource(module, number, type, bytes)) return StringBase();
  std::string path = zol::platform::CreateUniqueTempFile(zol::platform::TempFolder(), "VXA");
  if (path.empty()) return StringBase();
  StringBase file = FromNativePath(path);
  // A temporary folder whose name is not UTF-8 would not survive the trip to text and back.
  if (NativePath(file) != path || !zol::platform::WriteFileReplacing(path, bytes)) {
    zol::platform::RemoveFile(path);
    return StringBase();
  }
  return file;
}

bool RemoveExtractedFile(const StringBase& path) { return zol::platform::RemoveFile(NativePath(path)); }

}  // namespace PlgCfg
