// The method "NiceDescriptionGet": the driver's display names for the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/string_base.h"

namespace PLUGIN {

// The name under which the driver object registers the method.
inline constexpr std::u16string_view kNiceDescriptionMethod = u"NiceDescriptionGet";

// Ignores the parameters in `text` and replaces them with
// "<nicename>Nice description</nicename><nicenamelong>Enter a long nice desription
// here</nicenamelong>". Answers 0.
int32_t WriteNiceDescription(orv::plinth::StringBase& text);

}  // namespace PLUGIN
