// Writes resource-only PE images: one ".rsrc" section, no code, no imports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mkpe {

// One resource. The type is a name (kept as given; the loader matches names without regard to
// case) or a number; the resource itself always has an integer identifier.
struct Resource {
  std::u16string typeName;  // used when non-empty
  uint16_t typeNumber = 0;  // used when typeName is empty
  uint16_t id = 0;
  uint16_t language = 0;
  std::string data;
};

// The parts of a version block. Each string table is keyed by its language and code page as eight
// hexadecimal digits ("040904b0"); the translation entries are (language, code page) pairs.
struct VersionStringTable {
  std::u16string key;
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};
struct VersionInfo {
  uint16_t fileVersion[4] = {};
  uint16_t productVersion[4] = {};
  std::vector<VersionStringTable> stringTables;
  std::vector<std::pair<uint16_t, uint16_t>> translations;
  bool withVarFileInfo = true;  // false leaves out \VarFileInfo altogether
};

enum class ImageFormat { Pe32, Pe32Plus };

// The bytes of an RT_VERSION resource for `info`.
std::string BuildVersionBlock(const VersionInfo& info);

// The bytes of a PE image carrying `resources` (types, identifiers and languages may come in any
// order; the directory is sorted as the format requires). Duplicate (type, id, language) triples
// are kept in the given order.
std::string BuildResourceImage(const std::vector<Resource>& resources,
                               ImageFormat format = ImageFormat::Pe32Plus);

// The UTF-16 form of UTF-8 text. Nothing when `utf8` is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

// UTF-8 text as UTF-16LE with a byte-order mark, every LF not preceded by CR becoming CRLF, as
// INI files are stored on the original platform. Nothing when `utf8` is not valid UTF-8.
std::optional<std::string> Utf8ToUtf16LeText(std::string_view utf8);

// "1.2.3.4" (one to four decimal parts below 65536) into `parts`; false when malformed.
bool ParseVersionNumbers(std::string_view text, uint16_t parts[4]);

}  // namespace mkpe
