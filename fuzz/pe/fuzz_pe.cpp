// Feeds arbitrary bytes to the PE resource reader and the version block reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pe_resources.h"
#include "platform/pe_version.h"

using zol::platform::FindPeResource;
using zol::platform::ResourceType;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view image(reinterpret_cast<const char*>(data), size);
  const ResourceType types[] = {ResourceType::FromText(u"initfile"), ResourceType::FromText(u"STPFILE"),
                                ResourceType::FromText(u"#10"), ResourceType::Numeric(zol::platform::kResourceTypeVersion)};
  for (const ResourceType& type : types) {
    for (uint16_t id : {1, 7, 109, 201}) {
      std::optional<std::string_view> found = FindPeResource(image, type, id);
      if (found && type.numeric && type.number == zol::platform::kResourceTypeVersion) {
        zol::platform::ReadProductVersion(*found);
      }
    }
  }
  // The bytes as a version block of their own.
  zol::platform::ReadProductVersion(image);
  return 0;
}
