#include "sources/resource_extract.h"

#include <string>

#include "pe/module_file.h"
#include "sources/paths.h"

namespace PlgCfg {

bool LoadResource(zol::platform::Env& env, const StringBase& module, int32_t number, const StringBase& type,
                  std::string& bytes, bool* unreadable) {
  bytes.clear();
  const zol::pe::ResourceType resourceType = zol::pe::ResourceType::FromText(type.view());
  return zol::pe::LoadModuleResource(env, NativePath(module), resourceType,
                                    static_cast<uint16_t>(number & 0xFFFF), bytes, unreadable);
}

StringBase ExtractResourceToTempFile(zol::platform::Env& env, const StringBase& module, int32_t number, const StringBase& type,
                                     bool* notWritten) {
  if (notWritten != nullptr) *notWritten = false;
  std::string bytes;
  if (!LoadResource(env, module, number, type, bytes)) return StringBase();
  // The resource is there: whatever fails from here on is the temporary folder's.
  const auto failed = [notWritten] {
    if (notWritten != nullptr) *notWritten = true;
    return StringBase();
  };
  std::string path;
  if (env.CreateTempFile(env.TempFolder(), "VXA", path) != zol::platform::FsStatus::Ok) return failed();
  StringBase file = FromNativePath(path);
  // A temporary folder whose name is not UTF-8 would not survive the trip to text and back.
  if (NativePath(file) != path || env.WriteWholeFile(path, bytes) != zol::platform::FsStatus::Ok) {
    env.RemoveFile(path);
    return failed();
  }
  return file;
}

bool RemoveExtractedFile(zol::platform::Env& env, const StringBase& path) {
  const std::string native = NativePath(path);
  return !native.empty() && env.RemoveFile(native) == zol::platform::FsStatus::Ok;
}

}  // namespace PlgCfg
