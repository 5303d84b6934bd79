// The process services of PosixEnv: paths, variables, modules, randomness and the clock.
#include "platform/posix_env.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zol::platform {

namespace {

// What the loader knows of the module that holds this code: the name it was loaded by (relative
// when the host named it so, or found it through a relative search folder), and whether it is
// the executable, whose entry in the loader's map has an empty name.
struct LoadedModule {
  bool found = false;
  bool executable = false;
  std::string name;
};

LoadedModule ModuleOfThisCode() {
  Dl_info info{};
  struct link_map* module = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(&Env::Default), &info, reinterpret_cast<void**>(&module),
                RTLD_DL_LINKMAP) == 0 ||
      !info.dli_fname) {
    return {};
  }
  return {true, module && module->l_name && module->l_name[0] == '\0', info.dli_fname};
}

// The absolute folder of this library when the loader named it by a relative path; empty when it
// was named by its full path, for the executable, and when the folder cannot be resolved. A
// relative name means the current folder of the moment the library was loaded, and the host may
// change its current folder at any time after that: so the folder is resolved once, during the
// library's static initialisation (below), which the loader runs before it hands the library to
// the host.
const std::string& FolderOfRelativelyLoadedLibrary() {
  static const std::string folder = [] {
    const LoadedModule module = ModuleOfThisCode();
    if (!module.found || module.executable || module.name.empty() || module.name.front() == '/') {
      return std::string();
    }
    char* resolved = ::realpath(FolderOf(module.name).c_str(), nullptr);
    if (!resolved) return std::string();
    std::string absolute(resolved);
    std::free(resolved);
    return absolute;
  }();
  return folder;
}

[[maybe_unused]] const std::string& folderResolvedWhileLoading = FolderOfRelativelyLoadedLibrary();

}  // namespace

Env& Env::Default() {
  // Destroyed with the library's other statics, so that a host that unloads the driver gets
  // its memory (and the INI engine's cache attached to it) back.
  static PosixEnv process(Flushing::On);
  return process;
}

std::string PosixEnv::ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= (size_t{1} << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string PosixEnv::LibraryFolder() {
  const LoadedModule module = ModuleOfThisCode();
  if (!module.found) return {};
  // For code linked into the executable the loader answers the name the process was started
  // under (argv[0]: relative, or whatever the starter chose); the executable's own path is known.
  if (module.executable) {
    const std::string executable = ExecutablePath();
    return executable.empty() ? std::string() : FolderOf(executable);
  }
  if (module.name.empty()) return {};
  if (module.name.front() != '/') return FolderOfRelativelyLoadedLibrary();
  return FolderOf(module.name);
}

std::string PosixEnv::CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string PosixEnv::TempFolder() {
  std::optional<std::string> tmpdir = Variable("TMPDIR");
  FileStamp stamp;
  if (tmpdir && !tmpdir->empty() && Stat(*tmpdir, stamp) == FsStatus::Ok && stamp.folder) {
    std::string folder = *tmpdir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return "/tmp";
}

std::optional<std::string> PosixEnv::Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string PosixEnv::FindModule(const std::string& name) {
  auto isRegularFile = [this](const std::string& path) {
    FileStamp stamp;
    return Stat(path, stamp) == FsStatus::Ok && stamp.regular;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return isRegularFile(name) ? name : std::string();
  std::vector<std::string> folders{LibraryFolder()};
  if (const std::string executable = ExecutablePath(); !executable.empty()) {
    folders.push_back(FolderOf(executable));
  }
  if (std::optional<std::string> list = Variable("LD_LIBRARY_PATH")) {
    size_t start = 0;
    for (;;) {
      size_t colon = list->find(':', start);
      std::string folder = list->substr(start, colon - start);
      // Empty and relative entries would mean the current directory: skipped.
      if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const std::string& folder : folders) {
    if (folder.empty() || folder.front() != '/') continue;
    std::string candidate = JoinFolder(folder, name);
    if (isRegularFile(candidate)) return candidate;
  }
  return {};
}

void* PosixEnv::FindSymbol(void* module, const char* name) {
  // To dlsym a null handle is RTLD_DEFAULT, a search of every loaded module; only the module the
  // caller names may supply the symbol.
  if (module == nullptr || name == nullptr) return nullptr;
  return ::dlsym(module, name);
}

bool PosixEnv::FillRandom(uint8_t* out, size_t count) {
  while (count > 0) {
    ssize_t n = ::getrandom(out, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

std::chrono::steady_clock::time_point PosixEnv::Now() { return std::chrono::steady_clock::now(); }

}  // namespace zol::platform
