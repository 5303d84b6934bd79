// The icon bytes of a store type, as the host receives them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// Appends to `bytes` the file that the `Icon` reference `iconReference` stands for (an ".ico"
// file as stored, or the raw resource copied out of a module; see ResolveResourceReference).
// A copied-out file is deleted again before this returns, whether the read worked or not. False
// when nothing was found or read, or the file is too large for a 32-bit size; the caller then
// tries again next time. `notExtracted` (may be null) is set when the icon is a resource of a
// module that could not be copied out to a temporary file, or whose copy could not be read back:
// there is an icon, but the temporary folder did not let it through.
bool LoadIconData(zol::platform::Env& env, const StringBase& iconReference,
                  const StringBase& binPath, const StringBase& storeTypeName,
                  std::vector<uint8_t>& bytes, bool* notExtracted = nullptr);

}  // namespace PlgCfg
