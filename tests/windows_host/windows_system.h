// The Windows calls of the host test, behind declarations of their own: include/zol/com.h
// declares GUID, HRESULT and S_OK itself, which windows.h declares as well, so the two are not
// included in one file.
#pragma once

#include <string>

namespace windows_host {

// LoadLibraryW(name); null when it fails.
void* LoadLibraryByName(const wchar_t* name);
// GetProcAddress.
void* ProcAddress(void* module, const char* name);
// GetModuleFileNameW; empty when it fails.
std::wstring ModuleFileName(void* module);
void FreeLibraryHandle(void* module);
// CoInitializeEx for this thread (true when it is to be balanced with CoUninitialize).
bool InitializeCom();
void UninitializeCom();

}  // namespace windows_host
