#include "sources/plugin_files.h"

#include "platform/file_io.h"
#include "sources/environment.h"
#include "sources/paths.h"

namespace PlgCfg {

namespace {

bool Exists(const StringBase& path) { return zol::platform::PathExists(NativePath(path)); }

}  // namespace

StringBase ResolvePlugInFile(const StringBase& name, const StringBase& binPath, const StringBase& storeTypeName) {
  if (name.empty()) return StringBase();
  if (IsAbsolutePath(name.view())) return Exists(name) ? name : StringBase();
  StringBase inCurrent = MakeAbsolutePath(name);
  if (Exists(inCurrent)) return inCurrent;
  StringBase inBin = JoinPath(binPath, name);
  if (Exists(inBin)) return inBin;
  StringBase storlets = JoinPath(GetZolDir(StringBase(u"pluginDirEx")), StringBase(u"Storlets"));
  StringBase inPlugInFolder = JoinPath(JoinPath(storlets, storeTypeName), name);
  if (Exists(inPlugInFolder)) return inPlugInFolder;
  return StringBase();
}

}  // namespace PlgCfg
