// The process's registry, read-only: the environment's registry where it has one (the system's, on
// Windows), else a view of the export file named by the environment's variable ZOL_REGISTRY_FILE.
#pragma once

#include <string_view>

#include "platform/env.h"
#include "registry/registry_file.h"

namespace zol::registry {

// Error numbers of a failed open: a key that is not there (or, on Windows, that the process may
// not read), a request for write access or creation (the view is read-only), and a remote machine
// (not supported). The same numbers on every system.
inline constexpr int kRegistryKeyMissing = 2;  // ENOENT
inline constexpr int kRegistryReadOnly = 13;   // EACCES
inline constexpr int kRegistryNoRemote = 95;   // EOPNOTSUPP

// Opens `path` below `root` of the registry of `machine` (empty = this one) and copies its values
// into `key`. The key is read from the registry of `env` (Env::ReadRegistryKey: on Windows the
// system's, in its 64-bit view). Where `env` has none (POSIX systems, test environments) the file
// named by the variable ZOL_REGISTRY_FILE of `env` is read anew at each call; when the variable
// is unset, or the file is missing or malformed, the registry is empty (only the roots exist).
// Answers 0 on success, else one of the error numbers above (checked in that order: remote
// machine, write access, missing key).
int OpenRegistryKey(platform::Env& env, RegistryRoot root, std::u16string_view path,
                    bool writeAccess, std::u16string_view machine, RegistryKeyData& key);

}  // namespace zol::registry
