// The search for files that a store type's keys name (plug-in modules, default configurations,
// icons).
#pragma once

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The first existing file for `name` of store type `storeTypeName` with bin path `binPath`:
// an absolute name only where it points; a relative one made absolute against the current
// directory, then joined to the bin path, then below <plug-in folder>/Storlets/<store type>/ (the
// plug-in folder is GetZolDir("pluginDirEx"); when it is empty, that last place is
// Storlets/<store type>/ below the current directory). Empty when `name` is empty or nothing
// exists.
StringBase ResolvePlugInFile(zol::platform::Env& env, const StringBase& name,
                             const StringBase& binPath, const StringBase& storeTypeName);

}  // namespace PlgCfg
