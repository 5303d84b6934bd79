// The product version held in a version resource (the RT_VERSION block of a module).
#pragma once

#include <string>
#include <string_view>

namespace zol::pe {

// The text of \StringFileInfo\<lang><codepage>\ProductVersion of the version block `block`, where
// language and code page come from the first entry of \VarFileInfo\Translation. Empty when the
// block has no translation table (or one shorter than 4 bytes), no such string, or is malformed.
std::u16string ReadProductVersion(std::string_view block);

}  // namespace zol::pe
