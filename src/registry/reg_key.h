// An open registry key from which string values are read.
#pragma once

#include "platform/env.h"
#include "registry/registry_file.h"
#include "support/string_base.h"

namespace orv::plinth {

// A key of the registry of an environment (see registry/registry.h: a read-only view of an export
// file). The values are those of the key when it was opened.
class RegKey {
 public:
  // Roots: 0 current user, 1 local machine, 2 classes root, 3 users, 4 local machine in its
  // 32-bit view (the same keys here).
  enum Root : int {
    CurrentUser = 0,
    LocalMachine = 1,
    ClassesRoot = 2,
    Users = 3,
    LocalMachine32 = 4
  };

  // Opens `prefix` + `subkey` below `root` on `machine` (empty: this machine). Read access when
  // `readOnly` is set and `create` is not, otherwise read and write access (which creates the key
  // when `create` is set). Throws osdep::PosixError: EACCES for write access (the registry is
  // read-only), EOPNOTSUPP for another machine, ENOENT for a missing key, EINVAL for a root
  // outside 0..4.
  RegKey(zol::platform::Env& env, int root, const StringBase& subkey, bool readOnly = true,
         bool create = false, const StringBase& prefix = StringBase(u"Software\\Orvelle\\"),
         const StringBase& machine = StringBase());

  // The string value `name` (empty: the key's default value), unexpanded, up to its first zero
  // unit or its stored length. Throws osdep::PosixError(ENOENT) when there is no such value and
  // exception::InvalidOperation when it is not of type REG_SZ or REG_EXPAND_SZ.
  StringBase ReadString(const StringBase& name) const;

  // As above, but any exception of this library gives `defaultValue`.
  StringBase ReadString(const StringBase& name, const StringBase& defaultValue) const;

 private:
  zol::registry::RegistryKeyData key_;
};

}  // namespace orv::plinth
