#include <dlfcn.h>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>

#include <utility>

namespace zolhost {
namespace {

void* Open(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    throw std::runtime_error("cannot load " + path + ": " + (reason ? reason : "unknown reason"));
  }
  return module;
}

}  // namespace

DriverLibrary::DriverLibrary(const std::string& path) : path_(path), module_(Open(path)) {
  const char* missing = nullptr;
  auto resolve = [&](auto& member, const char* name) {
    void* symbol = dlsym(module_, name);
    if (symbol == nullptr && missing == nullptr) missing = name;
    member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(symbol);
  };
#define ZOLHOST_RESOLVE(Name) resolve(Name, "ZOL_102_" #Name);
  ZOL_FOR_EACH_EXPORT(ZOLHOST_RESOLVE)
#undef ZOLHOST_RESOLVE
  if (missing != nullptr) {
    dlclose(module_);
    throw std::runtime_error(path + " does not export " + missing);
  }
}

DriverLibrary::~DriverLibrary() { dlclose(module_); }

ModuleHandle::ModuleHandle(const std::string& path) : module_(Open(path)) {}

ModuleHandle ModuleHandle::SubstituteHost() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DaNew), &info) == 0 || info.dli_fname == nullptr) {
    throw std::runtime_error("cannot find the substitute host's own module");
  }
  return ModuleHandle(info.dli_fname);
}

ModuleHandle::ModuleHandle(ModuleHandle&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)) {}

void* ModuleHandle::symbol(const char* name) const noexcept { return dlsym(module_, name); }

ModuleHandle::~ModuleHandle() {
  if (module_ != nullptr) dlclose(module_);
}

}  // namespace zolhost
