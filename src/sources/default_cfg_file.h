// The default configuration (".stp") file of a store type, with the ownership of a copy taken
// out of a module.
#pragma once

#include "platform/env.h"
#include "sources/resource_extract.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The path for the `DefaultCfg` reference `reference`. When `heldFile` holds a file its path is
// answered, without resolving again. Otherwise the reference is resolved
// (ResolveResourceReference, ".stp"): a file found directly is answered and not held; a copy
// taken out of a module becomes `heldFile`, which the caller owns (the copy is removed with it).
// Empty when nothing is found (the next call tries again).
StringBase ResolveDefaultCfgFile(zol::platform::Env& env, const StringBase& reference,
                                 const StringBase& binPath, const StringBase& storeTypeName,
                                 ExtractedFile& heldFile);

}  // namespace PlgCfg
