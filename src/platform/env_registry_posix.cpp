// The registry of PosixEnv: POSIX systems have none of their own.
#include "platform/posix_env.h"

namespace zol::platform {

RegistryStatus PosixEnv::ReadRegistryKey(RegistryRoot, std::u16string_view,
                                         std::vector<RegistryValueData>& values) {
  values.clear();
  return RegistryStatus::NoSystemRegistry;
}

}  // namespace zol::platform
