// Loading the driver library the way a host does: dlopen, then every export by name.
#pragma once

#include <zol/exports.h>
#include <zolhost/api.h>

#include <stdexcept>
#include <string>

namespace zolhost {

// The driver library, loaded with dlopen and unloaded when this object goes away. Each export is
// a member of the same name without the ZOL_102_ prefix (for example `DriverInit`).
class ZOLHOST_API DriverLibrary {
 public:
  // Loads the library at `path` (empty: this program itself, for a host that has the driver built
  // in) and resolves all 31 exports; throws std::runtime_error naming the library or the first
  // missing export.
  explicit DriverLibrary(const std::string& path);
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;
  ~DriverLibrary();

  const std::string& path() const noexcept { return path_; }

#define ZOLHOST_EXPORT_MEMBER(Name) zol::Name##Fn Name = nullptr;
  ZOL_FOR_EACH_EXPORT(ZOLHOST_EXPORT_MEMBER)
#undef ZOLHOST_EXPORT_MEMBER

 private:
  std::string path_;
  void* module_ = nullptr;
};

// A module handle (from dlopen) for a shared library, closed when this object goes away; what a
// host passes to ZOL_102_DriverInit.
class ZOLHOST_API ModuleHandle {
 public:
  // Opens the library at `path`; throws std::runtime_error when it cannot be loaded.
  explicit ModuleHandle(const std::string& path);
  // The substitute host's own module, which exports DaNew and DaDelete.
  static ModuleHandle SubstituteHost();
  ModuleHandle(ModuleHandle&& other) noexcept;
  ModuleHandle(const ModuleHandle&) = delete;
  ModuleHandle& operator=(const ModuleHandle&) = delete;
  ~ModuleHandle();

  // The handle as ZOL_102_DriverInit takes it: a pointer to the module handle.
  void** get() noexcept { return &module_; }
  // The address of `name` in the module, or null.
  void* symbol(const char* name) const noexcept;

 private:
  void* module_ = nullptr;
};

}  // namespace zolhost
