#include "registry/registry.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "support/case_fold.h"

namespace zol::registry {

#ifndef _WIN32
static_assert(kRegistryKeyMissing == ENOENT && kRegistryReadOnly == EACCES &&
                  kRegistryNoRemote == EOPNOTSUPP,
              "registry error numbers are the runtime's");
#endif

namespace {

// The key `path` below `root` of the export file named by the variable ZOL_REGISTRY_FILE of
// `env`, read anew; null when the variable is unset, the file is missing or malformed, or the key
// is not in it.
std::optional<RegistryKeyData> KeyOfExportFile(platform::Env& env, RegistryRoot root,
                                               std::u16string_view path) {
  std::optional<std::string> file = env.Variable("ZOL_REGISTRY_FILE");
  std::string bytes;
  platform::FileStamp stamp;
  if (file && !file->empty()) env.Read(*file, kMaxRegistryFileBytes, bytes, stamp);
  RegistryContents contents = ParseRegistryExport(bytes);
  const RegistryKeyData* found = contents.FindKey(root, path);
  if (!found) return std::nullopt;
  return *found;
}

}  // namespace

int OpenRegistryKey(platform::Env& env, RegistryRoot root, std::u16string_view path,
                    bool writeAccess, std::u16string_view machine, RegistryKeyData& key) {
  key = {};
  if (!machine.empty()) return kRegistryNoRemote;
  if (writeAccess) return kRegistryReadOnly;
  std::vector<platform::RegistryValueData> values;
  switch (env.ReadRegistryKey(root, path, values)) {
    case platform::RegistryStatus::Ok:
      for (platform::RegistryValueData& value : values) {
        std::u16string folded = support::FoldCase(value.name);
        key.values.insert_or_assign(
            std::move(folded),
            RegistryValue{std::move(value.name), value.type, std::move(value.data)});
      }
      return 0;
    case platform::RegistryStatus::Missing:
      return kRegistryKeyMissing;
    case platform::RegistryStatus::NoSystemRegistry:
      break;
  }
  std::optional<RegistryKeyData> found = KeyOfExportFile(env, root, path);
  if (!found) return kRegistryKeyMissing;
  key = std::move(*found);
  return 0;
}

}  // namespace zol::registry
