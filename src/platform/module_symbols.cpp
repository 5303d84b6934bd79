#include "platform/module_symbols.h"

#include <dlfcn.h>

namespace zol::platform {

void* FindModuleSymbol(void* module, const char* name) noexcept {
  // To dlsym a null handle is RTLD_DEFAULT, a search of every loaded module; only the module the
  // caller names may supply the symbol.
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

bool PinModuleContaining(const void* address) noexcept {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
  // RTLD_NOLOAD only takes another reference to the module already mapped; RTLD_NODELETE makes
  // that reference permanent. The handle is deliberately never closed.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace zol::platform
