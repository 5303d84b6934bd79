/*
 * Finds a module, reads its whole file into memory and copies one resource out of it; the version
 * query runs on top of that and parses the copied block. A failure at any step ends as false or an
 * empty text.
 */
#include "pe/module_file.h"

#include <optional>

#include "pe/pe_version.h"

namespace zol::pe {
namespace {

constexpr size_t kMaxImageBytes = size_t{512} << 20;
constexpr uint16_t kVersionResourceId = 1;

}  // namespace

bool LoadModuleResource(platform::Env& env, const std::string& name, const ResourceType& type,
                        uint16_t id, std::string& bytes) {
  bytes.clear();
  std::string path = env.FindModule(name);
  std::string image;
  platform::FileStamp stamp;
  if (path.empty() || env.Read(path, kMaxImageBytes, image, stamp) != platform::FsStatus::Ok) return false;
  std::optional<std::string_view> found = FindPeResource(image, type, id);
  if (!found) return false;
  // The found view points into the local `image`, so the bytes must be copied before returning.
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
