#include "sources/resource_extract.h"

#include <string>

#include "platform/module_file.h"
#include "platform/process_paths.h"
#include "platform/temp_file.h"
#include "sources/paths.h"

namespace PlgCfg {

bool LoadResource(const StringBase& module, int32_t number, const StringBase& type, std::string& bytes) {
  bytes.clear();
  const zol::platform::ResourceType resourceType = zol::platform::ResourceType::FromText(type.view());
  return zol::platform::LoadModuleResource(NativePath(module), resourceType, static_cast<uint16_t>(number & 0xFFFF),
                                           bytes);
}

namespace {

bool ExtractToNativeFile(const StringBase& module, int32_t number, const StringBase& type, const std::string& target) {
  std::string bytes;
  return LoadResource(module, number, type, bytes) && zol::platform::WriteFileReplacing(target, bytes);
}

}  // namespace

bool ExtractResourceToFile(const StringBase& module, int32_t number, const StringBase& type, const StringBase& target) {
  return ExtractToNativeFile(module, number, type, NativePath(target));
}

StringBase ExtractResourceToTempFile(const StringBase& module, int32_t number, const StringBase& type) {
  std::string path = zol::platform::CreateUniqueTempFile(zol::platform::TempFolder(), "VXA");
  if (path.empty()) return StringBase();
  StringBase file = FromNativePath(path);
  // A temporary folder whose name is not UTF-8 would not survive the trip to text and back.
  if (NativePath(file) != path || !ExtractToNativeFile(module, number, type, path)) {
    zol::platform::RemoveFile(path);
    return StringBase();
  }
  return file;
}

bool RemoveExtractedFile(const StringBase& path) { return zol::platform::RemoveFile(NativePath(path)); }

}  // namespace PlgCfg
