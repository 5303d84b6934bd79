// Case folding for names that the system matches without regard to case (registry keys and
// values, resource type names).
#pragma once

#include <string>
#include <string_view>

namespace zol::platform {

// Simple Unicode case folding of a UTF-16 text, code point by code point (lone surrogates kept).
std::u16string FoldCase(std::u16string_view text);

}  // namespace zol::platform
