#include "windows_system.h"

#include <objbase.h>
#include <windows.h>

namespace windows_host {

void* LoadLibraryByName(const wchar_t* name) { return LoadLibraryW(name); }

void* ProcAddress(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

std::wstring ModuleFileName(void* module) {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path.data(),
                                          static_cast<DWORD>(path.size()));
  path.resize(length < path.size() ? length : 0);
  return path;
}

void FreeLibraryHandle(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

// S_FALSE, when COM was already initialised on this thread, counts as success and needs its
// CoUninitialize too.
bool InitializeCom() { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)); }

void UninitializeCom() { CoUninitialize(); }

}  // namespace windows_host
