// Feeds arbitrary bytes to the PE resource reader and the version block reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pe/pe_resources.h"
#include "pe/pe_version.h"

using zol::pe::FindPeResource;
using zol::pe::ResourceType;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view image(reinterpret_cast<const char*>(data), size);
  const ResourceType types[] = {ResourceType::FromText(u"initfile"),
                                ResourceType::FromText(u"STPFILE"), ResourceType::FromText(u"#10"),
                                ResourceType::Numeric(zol::pe::kResourceTypeVersion)};
  for (const ResourceType& type : types) {
    for (uint16_t id : {1, 7, 109, 201}) {
      std::optional<std::string_view> found = FindPeResource(image, type, id);
      if (found && type.numeric && type.number == zol::pe::kResourceTypeVersion) {
        zol::pe::ReadProductVersion(*found);
      }
    }
  }
  // The bytes as a version block of their own.
  zol::pe::ReadProductVersion(image);
  return 0;
}
