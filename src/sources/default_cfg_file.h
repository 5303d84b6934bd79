// The default configuration (".stp") file of a store type, with the ownership of a copy taken
// out of a module.
#pragma once

#include "platform/env.h"
#include "support/wide_string.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The path for the `DefaultCfg` reference `reference`. When `heldFile` is set it is answered as
// it is, without resolving again. Otherwise the reference is resolved (ResolveResourceReference,
// ".stp"): a file found directly is answered and not held; a copy taken out of a module becomes
// `heldFile`, which the caller owns and gives back with ReleaseHeldFile. Empty when nothing is
// found (the next call tries again).
StringBase ResolveDefaultCfgFile(zol::platform::Env& env, const StringBase& reference, const StringBase& binPath,
                                 const StringBase& storeTypeName, StringBase& heldFile);

// Deletes `heldFile` from the disk, if set, and clears it. For a record's destruction.
void ReleaseHeldFile(zol::platform::Env& env, StringBase& heldFile);

}  // namespace PlgCfg
