#include <windows.h>

#include <stdexcept>
#include <string>

#include "module.h"
#include "platform/win32_text.h"

namespace zolhost::detail {
namespace {

// The system's message for `error`, or its number when the system has no text for it.
std::string Reason(DWORD error) {
  const std::string message = zol::platform::SystemMessage(error);
  return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace

void* OpenModule(const std::string& path) {
  if (path.empty()) {
    // This program, counted like a loaded library so that closing it balances.
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(0, nullptr, &self))
      throw std::runtime_error("cannot open this program: " + Reason(GetLastError()));
    return self;
  }
  const std::wstring widePath = zol::platform::WideFromUtf8(path);
  if (widePath.empty()) throw std::runtime_error("the path " + path + " is not UTF-8");
  HMODULE module = LoadLibraryW(widePath.c_str());
  if (module == nullptr)
    throw std::runtime_error("cannot load " + path + ": " + Reason(GetLastError()));
  return module;
}

void* ModuleSymbol(void* module, const char* name) noexcept {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(void* module) noexcept {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

// Windows opens a program by its path, as any other module.
std::optional<std::string> ModulePathOf(const void* address) noexcept try {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module))
    return std::nullopt;
  // GetModuleFileNameW cuts a path that does not fit and says so by filling the whole buffer.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return zol::platform::Utf8FromWide(path);
    }
    path.resize(path.size() * 2);
  }
} catch (...) {
  return std::nullopt;
}

}  // namespace zolhost::detail
