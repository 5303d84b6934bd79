/*
 * Looks up one key in the export file and copies its values out, reporting refusals as error
 * numbers.
 */
#include "registry/registry.h"

#include <cerrno>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/file_io.h"

namespace zol::registry {

using platform::GetEnvironmentVariable;
using platform::ReadWholeFile;

static_assert(kRegistryKeyMissing == ENOENT && kRegistryReadOnly == EACCES && kRegistryNoRemote == EOPNOTSUPP,
              "registry error numbers are the runtime's");

int OpenRegistryKey(RegistryRoot root, std::u16string_view path, bool writeAccess,
                    std::u16string_view machine, RegistryKeyData& key) {
  // A caller that reuses its key object must not find old values in it after a failed open.
  key = {};
  if (!machine.empty()) return kRegistryNoRemote;
  if (writeAccess) return kRegistryReadOnly;
  std::optional<std::string> file = GetEnvironmentVariable("ZOL_REGISTRY_FILE");
  std::string bytes;
  if (file && !file->empty()) ReadWholeFile(*file, bytes, kMaxRegistryFileBytes);
  // With the variable unset, bytes is empty, the parse stops at the header and only the roots are
  // found.
  RegistryContents contents = ParseRegistryExport(bytes);
  const RegistryKeyData* found = contents.FindKey(root, path);
  if (!found) return kRegistryKeyMissing;
  // found points into the local contents, so the values have to be copied.
  key = *found;
  return 0;
}

}  // namespace zol::registry
