#include "platform/icu_common.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// ICU renames its functions per version (u_foldCase is u_foldCase_72); the header's macro gives
// the name to look up.
#define ZOL_ICU_SYMBOL_TEXT(name) #name
#define ZOL_ICU_SYMBOL(name) ZOL_ICU_SYMBOL_TEXT(name)

namespace zol::platform {
namespace {

constexpr const char* kLibrary = "libicuuc.so." U_ICU_VERSION_SHORT;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "cannot use %s: %s\n", kLibrary, what);
  std::abort();
}

template <class Function>
void Bind(void* library, const char* name, Function& function) {
  void* address = ::dlsym(library, name);
  if (!address) Fail(name);
  function = reinterpret_cast<Function>(address);
}

IcuCommon Load() {
  // Already in memory when the program links ICU itself; this then only finds it.
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) Fail(::dlerror());
  IcuCommon icu{};
  Bind(library, ZOL_ICU_SYMBOL(u_foldCase), icu.foldCase);
  Bind(library, ZOL_ICU_SYMBOL(u_strFromUTF8), icu.fromUtf8);
  Bind(library, ZOL_ICU_SYMBOL(u_strFromUTF8WithSub), icu.fromUtf8WithSub);
  Bind(library, ZOL_ICU_SYMBOL(u_strToUTF8WithSub), icu.toUtf8WithSub);
  return icu;
}

}  // namespace

const IcuCommon& Icu() {
  static const IcuCommon icu = Load();
  return icu;
}

}  // namespace zol::platform
