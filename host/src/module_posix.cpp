#include <dlfcn.h>

#include <stdexcept>

#include "module.h"

namespace zolhost::detail {

void* OpenModule(const std::string& path) {
  void* module = dlopen(path.empty() ? nullptr : path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    throw std::runtime_error("cannot load " + (path.empty() ? std::string("this program") : path) +
                             ": " + (reason ? reason : "unknown reason"));
  }
  return module;
}

void* ModuleSymbol(void* module, const char* name) noexcept { return dlsym(module, name); }

void CloseModule(void* module) noexcept {
  if (module != nullptr) dlclose(module);
}

std::string ModulePathOf(const void* address) noexcept {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

}  // namespace zolhost::detail
