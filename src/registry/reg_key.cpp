/*
 * Opens a registry key and reads string values from it, turning error numbers and unsuitable
 * values into exceptions. The constructor does all the work on the environment and fills key_;
 * reading afterwards searches only that copy. The reader with a default value wraps the throwing
 * one.
 */
#include "registry/reg_key.h"

#include <cerrno>

#include "registry/registry.h"
#include "support/exceptions.h"

namespace orv::plinth {

namespace {

zol::registry::RegistryRoot PlatformRoot(int root) {
  switch (root) {
    case RegKey::CurrentUser:
      return zol::registry::RegistryRoot::CurrentUser;
    case RegKey::LocalMachine:
    case RegKey::LocalMachine32:
      return zol::registry::RegistryRoot::LocalMachine;
    case RegKey::ClassesRoot:
      return zol::registry::RegistryRoot::ClassesRoot;
    case RegKey::Users:
      return zol::registry::RegistryRoot::Users;
    default:
      throw osdep::PosixError(EINVAL);
  }
}

}  // namespace

RegKey::RegKey(zol::platform::Env& env, int root, const StringBase& subkey, bool readOnly,
               bool create, const StringBase& prefix, const StringBase& machine) {
  zol::registry::RegistryRoot platformRoot = PlatformRoot(root);
  // Asking for creation counts as write access even when readOnly is set: both true gives true
  // here, and the open is then refused.
  bool writeAccess = !readOnly || create;
  // No separator is inserted, so a non-empty prefix has to end in a backslash itself: "A\" and "B"
  // give "A\B".
  StringBase path = prefix + subkey;
  int error = zol::registry::OpenRegistryKey(env, platformRoot, path.view(), writeAccess,
                                             machine.view(), key_);
  if (error != 0) throw osdep::PosixError(error);
}

StringBase RegKey::ReadString(const StringBase& name) const {
  const zol::registry::RegistryValue* value = key_.FindValue(name.view());
  if (!value) throw osdep::PosixError(ENOENT);
  if (value->type != zol::registry::kRegSz && value->type != zol::registry::kRegExpandSz) {
    throw exception::InvalidOperation();
  }
  return StringBase(std::u16string_view(zol::registry::RegistryValueText(*value)));
}

StringBase RegKey::ReadString(const StringBase& name, const StringBase& defaultValue) const {
  try {
    return ReadString(name);
  } catch (const exception::Exception&) {
    return defaultValue;
  }
}

}  // namespace orv::plinth
