#include "sources/paths.h"

#include "support/charset.h"
#include "support/utf8.h"

namespace PlgCfg {

StringBase JoinPath(const StringBase& base, const StringBase& name) {
  if (IsAbsolutePath(name.view()) || base.empty()) return name;
  if (base.view().back() == kPathSeparator) return base + name;
  StringBase joined = base;
  joined += kPathSeparator;
  return joined += name;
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
  if (folder.back() != kPathSeparator) folder += char(kPathSeparator);  // a root ends with one
  return FromNativePath(folder);
}

StringBase GetCurrentFolder(zol::platform::Env& env) {
  std::string current = env.CurrentDirectory();
  if (current.empty()) return StringBase();
  if (current.back() != kPathSeparator) current += char(kPathSeparator);  // a root ends with one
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

#ifdef _WIN32
namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

bool IsAbsolutePath(std::u16string_view path) {
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') return true;  // a network path
  // A drive path: one letter, or two, then ":\".
  std::size_t letters = 0;
  while (letters < 2 && letters < path.size() && IsLetter(path[letters])) ++letters;
  return letters > 0 && path.substr(letters, 2) == u":\\";
}
#else
bool IsAbsolutePath(std::u16string_view path) { return !path.empty() && path.front() == u'/'; }
#endif

}  // namespace PlgCfg
