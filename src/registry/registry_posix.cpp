/*
 * Answers registry opens from an export file: each call reads and parses the file named by
 * ZOL_REGISTRY_FILE afresh, and nothing is kept between calls.
 */
#include "registry/registry.h"

#include <cerrno>
#include <optional>
#include <string>


namespace zol::registry {

static_assert(kRegistryKeyMissing == ENOENT && kRegistryReadOnly == EACCES && kRegistryNoRemote == EOPNOTSUPP,
              "registry error numbers are the runtime's");

int OpenRegistryKey(platform::Env& env, RegistryRoot root, std::u16string_view path, bool writeAccess,
                    std::u16string_view machine, RegistryKeyData& key) {
  key = {};
  if (!machine.empty()) return kRegistryNoRemote;
  if (writeAccess) return kRegistryReadOnly;
  std::optional<std::string> file = env.Variable("ZOL_REGISTRY_FILE");
  std::string bytes;
  platform::FileStamp stamp;
  // With no file named, `bytes` stays empty and any path below a root is missing, though the empty
  // path still opens.
  if (file && !file->empty()) env.Read(*file, kMaxRegistryFileBytes, bytes, stamp);
  RegistryContents contents = ParseRegistryExport(bytes);
  const RegistryKeyData* found = contents.FindKey(root, path);
  if (!found) return kRegistryKeyMissing;
  // Copied, since `found` points into `contents`, which ends with this call.
  key = *found;
  return 0;
}

}  // namespace zol::registry
