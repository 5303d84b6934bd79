// The contents of a registry export file ("Registry Editor" text format), parsed into keys and
// values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace zol::registry {

// The registry roots a file can name. HKEY_LOCAL_MACHINE has one view only: its 32-bit and 64-bit
// views are the same keys.
using RegistryRoot = platform::RegistryRoot;

// Value type numbers as the registry defines them.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

// One value: its name as written (empty for the default value), its type and its data in the
// form the wide registry functions answer it (string types as UTF-16LE bytes, with the
// terminating zero unit where the file gives one).
struct RegistryValue {
  std::u16string name;
  uint32_t type = kRegNone;
  std::string data;
};

// The text of a string value: its UTF-16LE data up to the first zero unit, or all of it when it
// has none (an odd last byte is dropped). Used for REG_SZ and REG_EXPAND_SZ values.
std::u16string RegistryValueText(const RegistryValue& value);

// The values of one key.
struct RegistryKeyData {
  std::map<std::u16string, RegistryValue> values;  // by case-folded name
  // The value named `name` (without regard to case; empty = default value), or null.
  const RegistryValue* FindValue(std::u16string_view name) const;
};

// Every key of one export file. A key listed in the file also makes its ancestors exist (found by
// the order of the map, so that a deep path costs one entry, not one per level).
class RegistryContents {
 public:
  // The key at `path` below `root` ("A\B\C", one trailing backslash allowed, no leading one),
  // matched without regard to case; null when absent. The empty path is the root itself, which
  // always exists.
  const RegistryKeyData* FindKey(RegistryRoot root, std::u16string_view path) const;
  bool empty() const { return keys_.empty(); }

 private:
  friend class RegistryParser;
  std::map<std::u16string, RegistryKeyData> keys_;  // by case-folded "<root>\<path>"
};

// Export files beyond this size read as empty.
inline constexpr size_t kMaxRegistryFileBytes = size_t{64} << 20;

// Parses an export file: "Windows Registry Editor Version 5.00" or "REGEDIT4" as the first line,
// in UTF-16LE with a byte-order mark or in 8-bit text (UTF-8). Any malformed line makes the whole
// file read as empty, as does a file beyond 64 MiB. Keys under roots other than the four above
// (HKEY_CURRENT_CONFIG, ...) are skipped. `[-key]` and `"name"=-` remove what lines before them
// added, as an import would.
RegistryContents ParseRegistryExport(std::string_view fileBytes);

}  // namespace zol::registry
