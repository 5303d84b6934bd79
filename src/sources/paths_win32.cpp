#include "sources/paths.h"

namespace PlgCfg {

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

}  // namespace PlgCfg
