/*
 * Looks for a file named by a store type's keys in a fixed order of places and stops at the first
 * hit, so a file in an earlier place hides one of the same name further on.
 */
#include "sources/plugin_files.h"

#include "sources/environment.h"
#include "sources/paths.h"

namespace PlgCfg {

namespace {

bool Exists(zol::platform::Env& env, const StringBase& path) {
  const std::string native = NativePath(path);
  // A path without a native form counts as missing, and the environment is not asked about it.
  return !native.empty() && env.Exists(native);
}

}  // namespace

StringBase ResolvePlugInFile(zol::platform::Env& env, const StringBase& name,
                             const StringBase& binPath, const StringBase& storeTypeName) {
  if (name.empty()) return StringBase();
  // A missing absolute name ends the search here; it is not joined to the later folders.
  if (IsAbsolutePath(name.view())) return Exists(env, name) ? name : StringBase();
  StringBase inCurrent = MakeAbsolutePath(env, name);
  if (Exists(env, inCurrent)) return inCurrent;
  StringBase inBin = JoinPath(binPath, name);
  if (Exists(env, inBin)) return inBin;
  StringBase storlets =
      JoinPath(GetZolDir(env, StringBase(u"pluginDirEx")), StringBase(u"Storlets"));
  StringBase inPlugInFolder = JoinPath(JoinPath(storlets, storeTypeName), name);
  if (Exists(env, inPlugInFolder)) return inPlugInFolder;
  return StringBase();
}

}  // namespace PlgCfg
