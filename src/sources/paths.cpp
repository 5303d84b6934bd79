#include "sources/paths.h"

#include "support/charset.h"
#include "support/utf8.h"

namespace PlgCfg {

bool IsAbsolutePath(std::u16string_view path) { return !path.empty() && path.front() == u'/'; }

StringBase JoinPath(const StringBase& base, const StringBase& name) {
  if (IsAbsolutePath(name.view()) || base.empty()) return name;
  if (base.view().back() == u'/') return base + name;
  return base + u"/" + name;
}

StringBase MakeAbsolutePath(zol::platform::Env& env, const StringBase& name) {
  StringBase current = FromNativePath(env.CurrentDirectory());
  if (name.view() == u".") return current;
  return JoinPath(current, name);
}

StringBase GetExeFolder(zol::platform::Env& env) {
  const std::string executable = env.ExecutablePath();
  if (executable.empty()) return StringBase();
  std::string folder = zol::platform::FolderOf(executable);
  if (folder.back() != '/') folder += '/';  // the root folder already ends with one
  return FromNativePath(folder);
}

StringBase GetCurrentFolder(zol::platform::Env& env) {
  std::string current = env.CurrentDirectory();
  if (current.empty()) return StringBase();
  if (current.back() != '/') current += '/';  // the root folder already ends with one
  return FromNativePath(current);
}

std::string NativePath(const StringBase& path) {
  if (path.view().find(u'\0') != std::u16string_view::npos) return std::string();
  return orv::plinth::Utf16ToUtf8(path.view());
}

// The environment speaks UTF-8 on every system (the Windows one converts to the wide API itself),
// so the narrow text is decoded as UTF-8 here, not in the system's code page.
StringBase FromNativePath(const std::string& path) {
  return StringBase(std::u16string_view(zol::support::DecodeUtf8(path)));
}

}  // namespace PlgCfg
