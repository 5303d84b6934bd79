// Resources of a PE32 or PE32+ image held in memory, read without running anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zol::pe {

// A resource type: a name, matched without regard to case, or a number.
struct ResourceType {
  std::u16string name;  // used when !numeric
  uint16_t number = 0;  // used when numeric
  bool numeric = false;

  // "#n" with n a decimal number below 65536 selects the numeric type n; any other text is a name.
  static ResourceType FromText(std::u16string_view text);
  static ResourceType Numeric(uint16_t number) { return {u"", number, true}; }
};

inline constexpr uint16_t kResourceTypeVersion = 16;  // RT_VERSION

// The bytes of the resource of type `type` whose integer identifier is `id`, in the first
// language listed for it. Nothing when `image` is not a PE image, has no such resource, or any
// offset or size on the way leads outside the image. The view points into `image`.
std::optional<std::string_view> FindPeResource(std::string_view image, const ResourceType& type,
                                               uint16_t id);

}  // namespace zol::pe
