// The registry of Win32Env: the system's own, read through its 64-bit view.
#include "platform/win32_env.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zol::platform {
namespace {

HKEY SystemRoot(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::Users:
      return HKEY_USERS;
  }
  return nullptr;
}

// The longest value name and the largest value of the open key `key`; false when unknown.
bool ValueSizes(HKEY key, DWORD& nameUnits, DWORD& dataBytes) {
  return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &nameUnits, &dataBytes, nullptr, nullptr) == ERROR_SUCCESS;
}

// Every value of the open key `key`; false when they cannot be read.
bool ReadValues(HKEY key, std::vector<RegistryValueData>& values) {
  DWORD nameUnits = 0;
  DWORD dataBytes = 0;
  if (!ValueSizes(key, nameUnits, dataBytes)) return false;
  std::vector<wchar_t> name(nameUnits + 1);  // the sizes leave out the name's terminator
  std::vector<BYTE> bytes(std::max<DWORD>(dataBytes, 1));
  int regrown = 0;
  for (DWORD index = 0;;) {
    DWORD nameSize = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(bytes.size());
    DWORD type = REG_NONE;
    const LONG result = ::RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type,
                                        bytes.data(), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) return true;
    if (result == ERROR_MORE_DATA) {
      // A value grew since the sizes were asked for: ask again and read the same index.
      if (++regrown > 8 || !ValueSizes(key, nameUnits, dataBytes)) return false;
      name.resize(std::max<size_t>(name.size(), nameUnits + size_t{1}));
      bytes.resize(std::max<size_t>(bytes.size(), dataBytes));
      continue;
    }
    if (result != ERROR_SUCCESS) return false;
    RegistryValueData value;
    value.name.assign(reinterpret_cast<const char16_t*>(name.data()), nameSize);
    value.type = type;
    value.data.assign(reinterpret_cast<const char*>(bytes.data()), dataSize);
    values.push_back(std::move(value));
    ++index;
  }
}

}  // namespace

RegistryStatus Win32Env::ReadRegistryKey(RegistryRoot root, std::u16string_view path,
                                         std::vector<RegistryValueData>& values) {
  values.clear();
  // The same paths as the export file takes: one trailing backslash allowed, no leading one.
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if ((!path.empty() && path.front() == u'\\') || path.find(u'\0') != std::u16string_view::npos)
    return RegistryStatus::Missing;
  const std::wstring subkey(path.begin(), path.end());
  HKEY opened = nullptr;
  // The 64-bit view whatever this module's own bitness, so that every build reads the same keys.
  if (::RegOpenKeyExW(SystemRoot(root), subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) !=
      ERROR_SUCCESS)
    return RegistryStatus::Missing;
  const bool read = ReadValues(opened, values);
  ::RegCloseKey(opened);
  // A key whose values cannot be read is as good as none to a reader.
  if (!read) {
    values.clear();
    return RegistryStatus::Missing;
  }
  return RegistryStatus::Ok;
}

}  // namespace zol::platform
