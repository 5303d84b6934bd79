#include "pe/module_file.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/env.h"
#include "platform/file_io.h"
#include "pe/pe_version.h"
#include "platform/process_paths.h"

namespace zol::pe {

using platform::ExecutablePath;
using platform::FolderOf;
using platform::GetEnvironmentVariable;
using platform::ReadWholeFile;

namespace {

constexpr size_t kMaxImageBytes = size_t{512} << 20;
constexpr uint16_t kVersionResourceId = 1;

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the shared object (or executable) that holds this code.
std::string OwnFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&FindModuleFile), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  if (path.empty() || path.front() != '/') return {};
  return FolderOf(path);
}

}  // namespace

std::string FindModuleFile(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsRegularFile(name) ? name : std::string();
  std::vector<std::string> folders{OwnFolder(), FolderOf(ExecutablePath())};
  if (std::optional<std::string> list = GetEnvironmentVariable("LD_LIBRARY_PATH")) {
    size_t start = 0;
    for (;;) {
      size_t colon = list->find(':', start);
      std::string folder = list->substr(start, colon - start);
      // Empty and relative entries would mean the current directory: skipped.
      if (!folder.empty() && folder.front() == '/') folders.push_back(folder + "/");
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string candidate = folder + name;
    if (IsRegularFile(candidate)) return candidate;
  }
  return {};
}

bool LoadModuleResource(const std::string& name, const ResourceType& type, uint16_t id, std::string& bytes) {
  bytes.clear();
  std::string image;
  std::string path = FindModuleFile(name);
  if (path.empty() || !ReadWholeFile(path, image, kMaxImageBytes)) return false;
  std::optional<std::string_view> found = FindPeResource(image, type, id);
  if (!found) return false;
  bytes.assign(*found);
  return true;
}

std::u16string ModuleProductVersion(const std::string& name) {
  std::string block;
  if (!LoadModuleResource(name, ResourceType::Numeric(kResourceTypeVersion), kVersionResourceId, block)) return {};
  return ReadProductVersion(block);
}

}  // namespace zol::pe
