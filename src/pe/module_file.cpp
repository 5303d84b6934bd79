#include "pe/module_file.h"

#include <optional>

#include "pe/pe_version.h"

namespace zol::pe {
namespace {

constexpr size_t kMaxImageBytes = size_t{512} << 20;
constexpr uint16_t kVersionResourceId = 1;
// Reads of a module that changes while it is read, before it counts as unreadable.
constexpr int kReadAttempts = 3;

}  // namespace

bool LoadModuleResource(platform::Env& env, const std::string& name, const ResourceType& type,
                        uint16_t id, std::string& bytes, bool* unreadable) {
  bytes.clear();
  if (unreadable != nullptr) *unreadable = false;
  std::string path = env.FindModule(name);
  if (path.empty()) return false;
  std::string image;
  platform::FileStamp stamp;
  platform::FsStatus status = platform::FsStatus::IoError;
  // A part of the image is never taken for the whole: its resources would be cut off or damaged.
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    status = env.Read(path, kMaxImageBytes, image, stamp);
    if (status != platform::FsStatus::Ok || image.size() == stamp.size) break;
    status = platform::FsStatus::IoError;
  }
  if (status != platform::FsStatus::Ok) {
    // Gone since it was found, or too large to hold resources: no module to read.
    const bool absent =
        status == platform::FsStatus::NotFound || status == platform::FsStatus::TooLarge;
    if (unreadable != nullptr) *unreadable = !absent;
    return false;
  }
  std::optional<std::string_view> found = FindPeResource(image, type, id);
  if (!found) return false;
  bytes.assign(*found);
  return true;
}

std::u16string ModuleProductVersion(platform::Env& env, const std::string& name) {
  std::string block;
  const ResourceType version = ResourceType::Numeric(kResourceTypeVersion);
  if (!LoadModuleResource(env, name, version, kVersionResourceId, block)) return {};
  return ReadProductVersion(block);
}

}  // namespace zol::pe
