#include "sources/icon_data.h"

#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "sources/paths.h"
#include "sources/resource_extract.h"
#include "sources/resource_reference.h"

namespace PlgCfg {

bool LoadIconData(const StringBase& iconReference, const StringBase& binPath, const StringBase& storeTypeName,
                  std::vector<uint8_t>& bytes) {
  StringBase tempFile;
  StringBase file = ResolveResourceReference(iconReference, u".ico", binPath, storeTypeName, tempFile);
  if (file.empty()) return false;
  std::string content;
  // The host learns the icon's size as a 32-bit count: a larger file is no icon.
  bool read = zol::platform::ReadWholeFile(NativePath(file), content, UINT32_MAX);
  if (!tempFile.empty()) RemoveExtractedFile(tempFile);
  if (!read || content.empty()) return false;
  bytes.insert(bytes.end(), content.begin(), content.end());
  return true;
}

}  // namespace PlgCfg
