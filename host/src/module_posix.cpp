#include <dlfcn.h>
#include <link.h>

#include <optional>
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

std::optional<std::string> ModulePathOf(const void* address) noexcept {
  Dl_info info{};
  struct link_map* module = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 ||
      module == nullptr || module->l_name == nullptr)
    return std::nullopt;
  // The loader names the program itself with an empty string, and dlopen refuses a
  // position-independent program by its path but opens it as the null path.
  return std::string(module->l_name);
}

}  // namespace zolhost::detail
