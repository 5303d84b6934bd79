// Leading decimal numbers in key values and settings, read the way the C text-to-long
// conversion reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/string_base.h"

namespace zol::support {

// The number at the start of `text`: leading blanks (space, tab, line break), an optional sign,
// then decimal digits up to the first other character. None when no digit follows. A value beyond
// the 64-bit range saturates.
std::optional<int64_t> LeadingDecimal(std::u16string_view text);

// LeadingDecimal limited to the 32-bit signed range (saturating); 0 when there is no number.
int32_t LeadingInt32(std::u16string_view text);

// `value` in decimal ("%d").
orv::plinth::StringBase DecimalText(int64_t value);

}  // namespace zol::support
