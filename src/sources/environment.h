// Registry values and module versions that locate the framework's files.
#pragma once

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// String value `valueName` (REG_SZ or REG_EXPAND_SZ, taken literally) of
// HKEY_LOCAL_MACHINE\Software\Orvelle\Common\ZOL, with a trailing "/" added when missing. Empty
// when the key or value is missing or of another type. The only name used is "pluginDirEx".
StringBase GetZolDir(zol::platform::Env& env, const StringBase& valueName);

// String value `binDir` of HKEY_LOCAL_MACHINE\Software\Orvelle\Common\Seekwell\ as stored; empty
// when it cannot be read.
StringBase GetSeekwellBinDir(zol::platform::Env& env);

// The product version of the version resource of module `moduleFile` (a path, or a bare module
// name searched like a library); empty when it has none or cannot be read.
StringBase GetProductVersion(zol::platform::Env& env, const StringBase& moduleFile);

}  // namespace PlgCfg
