/*
 * Ties loaded modules to the lifetime of objects. DriverLibrary fills its function pointers from
 * the module's exports while it is constructed, or throws; ModuleHandle looks symbols up on
 * request. Both destructors close the module.
 */
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "module.h"

namespace zolhost {

using detail::CloseModule;
using detail::ModuleSymbol;
using detail::OpenModule;

DriverLibrary::DriverLibrary(const std::string& path) : path_(path), module_(OpenModule(path)) {
  const char* missing = nullptr;
  auto resolve = [&](auto& member, const char* name) {
    void* symbol = ModuleSymbol(module_, name);
    if (symbol == nullptr && missing == nullptr) missing = name;
    member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(symbol);
  };
#define ZOLHOST_RESOLVE(Name) resolve(Name, "ZOL_102_" #Name);
  ZOL_FOR_EACH_EXPORT(ZOLHOST_RESOLVE)
#undef ZOLHOST_RESOLVE
  if (missing != nullptr) {
    // The destructor does not run when the constructor throws, so the module is closed here.
    CloseModule(module_);
    throw std::runtime_error(path + " does not export " + missing);
  }
}

DriverLibrary::~DriverLibrary() { CloseModule(module_); }

ModuleHandle::ModuleHandle(const std::string& path) : module_(OpenModule(path)) {}

ModuleHandle ModuleHandle::SubstituteHost() {
  const std::optional<std::string> path =
      detail::ModulePathOf(reinterpret_cast<const void*>(&DaNew));
  // An empty path passes this check: it stands for the program itself, which OpenModule accepts.
  if (!path) throw std::runtime_error("cannot find the substitute host's own module");
  return ModuleHandle(*path);
}

// The source is left null, which CloseModule ignores, so the handle is given back once.
ModuleHandle::ModuleHandle(ModuleHandle&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)) {}

void* ModuleHandle::symbol(const char* name) const noexcept { return ModuleSymbol(module_, name); }

ModuleHandle::~ModuleHandle() { CloseModule(module_); }

}  // namespace zolhost
