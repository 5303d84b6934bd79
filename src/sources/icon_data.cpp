#include "sources/icon_data.h"

#include <cstdint>
#include <string>

#include "sources/paths.h"
#include "sources/resource_reference.h"

namespace PlgCfg {

bool LoadIconData(zol::platform::Env& env, const StringBase& iconReference,
                  const StringBase& binPath, const StringBase& storeTypeName,
                  std::vector<uint8_t>& bytes, bool* notExtracted) {
  ExtractedFile copy;
  StringBase file = ResolveResourceReference(env, iconReference, u".ico", binPath, storeTypeName,
                                             copy, notExtracted);
  if (file.empty()) return false;
  std::string content;
  // The host learns the icon's size as a 32-bit count: a larger file is no icon. A copy is read
  // through the handle that wrote it, never again by its name.
  bool read = false;
  if (!copy.empty()) {
    read = copy.ReadBack(UINT32_MAX, content);
    copy.Remove();
    if (!read && notExtracted != nullptr) *notExtracted = true;
  } else {
    zol::platform::FileStamp stamp;
    const std::string native = NativePath(file);
    read = !native.empty() &&
           env.Read(native, UINT32_MAX, content, stamp) == zol::platform::FsStatus::Ok;
  }
  if (!read || content.empty()) return false;
  bytes.insert(bytes.end(), content.begin(), content.end());
  return true;
}

}  // namespace PlgCfg
