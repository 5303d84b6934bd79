#include "platform/module_symbols.h"

#include <dlfcn.h>

namespace zol::platform {

void* FindModuleSymbol(void* module, const char* name) noexcept {
  // To dlsym a null handle is RTLD_DEFAULT, a search of every loaded module; only the module the
  // caller names may supply the symbol.
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

}  // namespace zol::platform
