// The process services of Win32Env: paths, variables, modules, randomness and the clock.
#include "platform/win32_env.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "platform/win32_text.h"

namespace zol::platform {
namespace {

// Longest path asked of the system (the long-path limit of 32767 units).
constexpr DWORD kMaxPathUnits = 32768;

// A path the system writes into a buffer: `fill(buffer, size)` answers the units written, or a
// count at least `size` when the buffer is too small (the two conventions of these functions).
template <class Fill>
std::string SystemPath(Fill fill) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= kMaxPathUnits) return {};
    buffer.resize(std::min<size_t>(std::max<size_t>(n + 1, buffer.size() * 2), kMaxPathUnits));
  }
}

std::string ModulePath(HMODULE module) {
  return SystemPath([module](wchar_t* buffer, DWORD size) {
    const DWORD n = ::GetModuleFileNameW(module, buffer, size);
    // A full buffer means the name was cut.
    return n == size ? size : n;
  });
}

// A folder without a trailing separator, but a root keeps its own ("C:\", "\").
std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') &&
         !(folder.size() == 3 && folder[1] == ':'))
    folder.pop_back();
  return folder;
}

// An absolute path: "C:\..." or "\\server\...". A path that starts with one separator is relative
// to the current drive, and so to the current directory.
bool IsAbsolute(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

}  // namespace

Env& Env::Default() {
  // Destroyed with the library's other statics, so that a host that unloads the driver gets
  // its memory (and the INI engine's cache attached to it) back.
  static Win32Env process(Flushing::On);
  return process;
}

std::string Win32Env::ExecutablePath() { return ModulePath(nullptr); }

std::string Win32Env::LibraryFolder() {
  HMODULE module = nullptr;
  // Any address of this code names the module (DLL or executable) it was linked into.
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&Env::Default), &module))
    return {};
  const std::string path = ModulePath(module);
  return path.empty() ? std::string() : FolderOf(path);
}

std::string Win32Env::CurrentDirectory() {
  return WithoutTrailingSeparator(
      SystemPath([](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); }));
}

std::string Win32Env::TempFolder() {
  // The variables GetTempPathW reads first, asked through the environment so that a test
  // environment sets them; a variable that names no folder is passed over.
  for (const char* name : {"TMP", "TEMP"}) {
    std::optional<std::string> folder = Variable(name);
    FileStamp stamp;
    if (folder && IsAbsolute(*folder) && Stat(*folder, stamp) == FsStatus::Ok && stamp.folder)
      return WithoutTrailingSeparator(*folder);
  }
  return WithoutTrailingSeparator(
      SystemPath([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); }));
}

std::optional<std::string> Win32Env::Variable(const std::string& name) {
  const std::wstring wide = WideFromUtf8(name);
  if (wide.empty()) return std::nullopt;
  std::vector<wchar_t> buffer(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n =
        ::GetEnvironmentVariableW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      // Set but empty: no error.
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), n));
    buffer.resize(n);  // the size needed, terminator included
  }
}

std::string Win32Env::FindModule(const std::string& name) {
  // The folders are searched here rather than by LoadLibraryExW or SearchPathW: those include the
  // current directory (unless the whole process was told otherwise) and would map the file, and
  // the library folder, executable path and variables are then the environment's, so a test
  // environment sets them. The order is the system's safe DLL search without the current
  // directory: this library's folder, the executable's folder, the system folder, the Windows
  // folder, then the absolute folders of PATH.
  auto isRegularFile = [this](const std::string& path) {
    FileStamp stamp;
    return Stat(path, stamp) == FsStatus::Ok && stamp.regular;
  };
  if (name.empty()) return {};
  if (name.find_first_of("\\/:") != std::string::npos)
    return isRegularFile(name) ? name : std::string();
  std::vector<std::string> folders{LibraryFolder()};
  if (const std::string executable = ExecutablePath(); !executable.empty()) {
    folders.push_back(FolderOf(executable));
  }
  folders.push_back(
      SystemPath([](wchar_t* buffer, DWORD size) { return ::GetSystemDirectoryW(buffer, size); }));
  folders.push_back(
      SystemPath([](wchar_t* buffer, DWORD size) { return ::GetWindowsDirectoryW(buffer, size); }));
  if (std::optional<std::string> list = Variable("PATH")) {
    size_t start = 0;
    for (;;) {
      const size_t semicolon = list->find(';', start);
      std::string folder = list->substr(start, semicolon - start);
      // Quotes may enclose an entry; relative entries would mean the current directory.
      if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
        folder = folder.substr(1, folder.size() - 2);
      folders.push_back(folder);
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
  }
  for (const std::string& folder : folders) {
    if (!IsAbsolute(folder)) continue;
    std::string candidate = JoinFolder(folder, name);
    if (isRegularFile(candidate)) return candidate;
  }
  return {};
}

void* Win32Env::FindSymbol(void* module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

bool Win32Env::FillRandom(uint8_t* out, size_t count) {
  while (count > 0) {
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(count, ULONG{1} << 30));
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    out += chunk;
    count -= chunk;
  }
  return true;
}

std::chrono::steady_clock::time_point Win32Env::Now() { return std::chrono::steady_clock::now(); }

}  // namespace zol::platform
