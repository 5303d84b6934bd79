#include "pe_writer.h"

#include <algorithm>
#include <map>

namespace mkpe {

namespace {

void Put16(std::string& out, uint64_t offset, uint16_t value) {
  out[offset] = static_cast<char>(value & 0xFF);
  out[offset + 1] = static_cast<char>(value >> 8);
}
void Put32(std::string& out, uint64_t offset, uint32_t value) {
  Put16(out, offset, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, offset + 2, static_cast<uint16_t>(value >> 16));
}
void Put64(std::string& out, uint64_t offset, uint64_t value) {
  Put32(out, offset, static_cast<uint32_t>(value));
  Put32(out, offset + 4, static_cast<uint32_t>(value >> 32));
}
void Append16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void AppendText(std::string& out, std::u16string_view text) {
  for (char16_t c : text) Append16(out, c);
}
void PadTo(std::string& out, size_t alignment) {
  while (out.size() % alignment) out.push_back('\0');
}
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Named types sort before numbered ones; names by their upper-case form, as resource compilers do.
std::u16string UpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}
// Identifies a resource type in the tree. The number counts only when the name is empty. Names
// differing only in ASCII case are equivalent keys, so their resources share one type directory,
// which keeps the spelling inserted first.
struct TypeKey {
  std::u16string name;
  uint16_t number;
  bool operator<(const TypeKey& other) const {
    if (name.empty() != other.name.empty()) return !name.empty();
    if (!name.empty()) return UpperAscii(name) < UpperAscii(other.name);
    return number < other.number;
  }
};

// A version tree node: header, key, value and children, each part on a 4-byte boundary.
std::string VersionNode(std::u16string_view key, uint16_t type, std::string_view value,
                        uint16_t valueLength, const std::vector<std::string>& children) {
  std::string node(6, '\0');
  AppendText(node, key);
  Append16(node, 0);
  PadTo(node, 4);
  node += value;
  for (const std::string& child : children) {
    PadTo(node, 4);
    node += child;
  }
  Put16(node, 0, static_cast<uint16_t>(node.size()));
  Put16(node, 2, valueLength);
  Put16(node, 4, type);
  return node;
}

uint32_t High(const uint16_t parts[4]) { return (uint32_t{parts[0]} << 16) | parts[1]; }
uint32_t Low(const uint16_t parts[4]) { return (uint32_t{parts[2]} << 16) | parts[3]; }

}  // namespace

std::string BuildVersionBlock(const VersionInfo& info) {
  std::string fixed(52, '\0');
  Put32(fixed, 0, 0xFEEF04BDu);  // signature
  Put32(fixed, 4, 0x00010000u);  // structure version
  Put32(fixed, 8, High(info.fileVersion));
  Put32(fixed, 12, Low(info.fileVersion));
  Put32(fixed, 16, High(info.productVersion));
  Put32(fixed, 20, Low(info.productVersion));
  Put32(fixed, 24, 0x3F);         // flags mask
  Put32(fixed, 32, 0x00040004u);  // NT, 32-bit Windows
  Put32(fixed, 36, 2);            // a DLL

  std::vector<std::string> tables;
  for (const VersionStringTable& table : info.stringTables) {
    std::vector<std::string> strings;
    for (const auto& [name, text] : table.strings) {
      std::string value;
      AppendText(value, text);
      Append16(value, 0);
      strings.push_back(VersionNode(name, 1, value, static_cast<uint16_t>(text.size() + 1), {}));
    }
    tables.push_back(VersionNode(table.key, 1, {}, 0, strings));
  }
  std::vector<std::string> children;
  children.push_back(VersionNode(u"StringFileInfo", 1, {}, 0, tables));
  if (info.withVarFileInfo) {
    std::string translations;
    for (auto [language, codePage] : info.translations) {
      Append16(translations, language);
      Append16(translations, codePage);
    }
    std::string var = VersionNode(u"Translation", 0, translations,
                                  static_cast<uint16_t>(translations.size()), {});
    children.push_back(VersionNode(u"VarFileInfo", 1, {}, 0, {var}));
  }
  return VersionNode(u"VS_VERSION_INFO", 0, fixed, static_cast<uint16_t>(fixed.size()), children);
}

std::string BuildResourceImage(const std::vector<Resource>& resources, ImageFormat format) {
  constexpr uint32_t kSectionRva = 0x1000, kFileAlignment = 0x200, kSectionAlignment = 0x1000;
  constexpr uint32_t kHighBit = 0x80000000u;

  // type -> id -> resources in the order of their languages
  std::map<TypeKey, std::map<uint16_t, std::vector<const Resource*>>> tree;
  for (const Resource& resource : resources) {
    tree[{resource.typeName, resource.typeNumber}][resource.id].push_back(&resource);
  }
  for (auto& [type, ids] : tree) {
    for (auto& [id, list] : ids) {
      std::stable_sort(list.begin(), list.end(), [](const Resource* a, const Resource* b) {
        return a->language < b->language;
      });
    }
  }

  // Layout: every directory (root, types, ids), then the type names, then the data entries, then
  // the data, each resource's bytes on an 8-byte boundary.
  auto directoryBytes = [](size_t entries) { return static_cast<uint32_t>(16 + 8 * entries); };
  uint32_t offset = directoryBytes(tree.size());
  std::map<const void*, uint32_t> directoryAt;
  for (auto& [type, ids] : tree) {
    directoryAt[&ids] = offset;
    offset += directoryBytes(ids.size());
  }
  for (auto& [type, ids] : tree) {
    for (auto& [id, list] : ids) {
      directoryAt[&list] = offset;
      offset += directoryBytes(list.size());
    }
  }
  std::map<const TypeKey*, uint32_t> nameAt;
  for (auto& [type, ids] : tree) {
    if (type.name.empty()) continue;
    nameAt[&type] = offset;
    offset += static_cast<uint32_t>(2 + 2 * type.name.size());
  }
  offset = AlignUp(offset, 4);
  std::map<const Resource*, uint32_t> entryAt;
  for (const Resource& resource : resources) {
    entryAt[&resource] = offset;
    offset += 16;
  }
  std::map<const Resource*, uint32_t> dataAt;
  for (const Resource& resource : resources) {
    offset = AlignUp(offset, 8);
    dataAt[&resource] = offset;
    offset += static_cast<uint32_t>(resource.data.size());
  }
  std::string section(offset, '\0');

  auto writeDirectory = [&](uint32_t at, uint16_t named, uint16_t numbered) {
    Put16(section, at + 12, named);
    Put16(section, at + 14, numbered);
  };
  auto writeEntry = [&](uint32_t at, uint32_t name, uint32_t target) {
    Put32(section, at, name);
    Put32(section, at + 4, target);
  };
  uint16_t namedTypes = static_cast<uint16_t>(nameAt.size());
  writeDirectory(0, namedTypes, static_cast<uint16_t>(tree.size() - namedTypes));
  uint32_t entry = 16;
  for (auto& [type, ids] : tree) {
    uint32_t name = type.name.empty() ? type.number : (nameAt[&type] | kHighBit);
    writeEntry(entry, name, directoryAt[&ids] | kHighBit);
    entry += 8;
    if (!type.name.empty()) {
      uint32_t at = nameAt[&type];
      Put16(section, at, static_cast<uint16_t>(type.name.size()));
      for (size_t i = 0; i < type.name.size(); ++i) Put16(section, at + 2 + 2 * i, type.name[i]);
    }
    uint32_t idDirectory = directoryAt[&ids];
    writeDirectory(idDirectory, 0, static_cast<uint16_t>(ids.size()));
    uint32_t idEntry = idDirectory + 16;
    for (auto& [id, list] : ids) {
      writeEntry(idEntry, id, directoryAt[&list] | kHighBit);
      idEntry += 8;
      uint32_t languageDirectory = directoryAt[&list];
      writeDirectory(languageDirectory, 0, static_cast<uint16_t>(list.size()));
      uint32_t languageEntry = languageDirectory + 16;
      for (const Resource* resource : list) {
        writeEntry(languageEntry, resource->language, entryAt[resource]);
        languageEntry += 8;
        Put32(section, entryAt[resource], kSectionRva + dataAt[resource]);
        Put32(section, entryAt[resource] + 4, static_cast<uint32_t>(resource->data.size()));
        std::copy(resource->data.begin(), resource->data.end(), section.begin() + dataAt[resource]);
      }
    }
  }

  // Headers: DOS header, signature, file header, optional header, one section header.
  bool plus = format == ImageFormat::Pe32Plus;
  const uint32_t peOffset = 0x40, coff = peOffset + 4, optional = coff + 20;
  const uint16_t optionalSize = plus ? 240 : 224;
  const uint32_t sectionTable = optional + optionalSize;
  const uint32_t headersSize = AlignUp(sectionTable + 40, kFileAlignment);
  const uint32_t rawSize = AlignUp(static_cast<uint32_t>(section.size()), kFileAlignment);
  const uint32_t imageSize =
      kSectionRva + AlignUp(static_cast<uint32_t>(section.size()), kSectionAlignment);

  std::string image(headersSize, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, peOffset);
  image.replace(peOffset, 4, std::string("PE\0\0", 4));
  Put16(image, coff, plus ? 0x8664 : 0x014C);  // machine: x86-64 or i386
  Put16(image, coff + 2, 1);                   // one section
  Put16(image, coff + 16, optionalSize);
  Put16(image, coff + 18, plus ? 0x2022 : 0x2102);  // executable DLL; large-address aware or 32-bit
  Put16(image, optional, plus ? 0x20B : 0x10B);
  image[optional + 2] = 1;              // linker version 1.0
  Put32(image, optional + 8, rawSize);  // initialised data
  if (plus) {
    Put64(image, optional + 24, 0x180000000ull);
  } else {
    Put32(image, optional + 28, 0x10000000u);
  }
  const uint32_t tail = optional + 32;  // the same fields follow the image base in both formats
  Put32(image, tail, kSectionAlignment);
  Put32(image, tail + 4, kFileAlignment);
  Put16(image, tail + 8, 6);   // operating system 6.0
  Put16(image, tail + 16, 6);  // subsystem 6.0
  Put32(image, tail + 24, imageSize);
  Put32(image, tail + 28, headersSize);
  Put16(image, tail + 36, 2);        // Windows GUI subsystem
  Put16(image, tail + 38, 0x0500);   // NX compatible, no SEH
  const uint32_t sizes = tail + 40;  // stack and heap reserve and commit
  const uint32_t step = plus ? 8 : 4;
  const uint32_t sizeValues[] = {0x100000, 0x1000, 0x100000, 0x1000};
  for (uint32_t i = 0; i < 4; ++i) {
    if (plus) {
      Put64(image, sizes + step * i, sizeValues[i]);
    } else {
      Put32(image, sizes + step * i, sizeValues[i]);
    }
  }
  const uint32_t directoryCount = sizes + 4 * step + 4;  // after the loader flags
  Put32(image, directoryCount, 16);
  const uint32_t resourceDirectory = directoryCount + 4 + 8 * 2;
  Put32(image, resourceDirectory, kSectionRva);
  Put32(image, resourceDirectory + 4, static_cast<uint32_t>(section.size()));

  image.replace(sectionTable, 6, std::string(".rsrc\0", 6));
  Put32(image, sectionTable + 8, static_cast<uint32_t>(section.size()));
  Put32(image, sectionTable + 12, kSectionRva);
  Put32(image, sectionTable + 16, rawSize);
  Put32(image, sectionTable + 20, headersSize);
  Put32(image, sectionTable + 36, 0x40000040u);  // initialised data, readable

  section.resize(rawSize, '\0');
  return image + section;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0) return std::nullopt;
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size()) return std::nullopt;
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return std::nullopt;
    i += static_cast<size_t>(extra) + 1;
    if (code >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

std::optional<std::string> Utf8ToUtf16LeText(std::string_view utf8) {
  std::optional<std::u16string> text = Utf8ToUtf16(utf8);
  if (!text) return std::nullopt;
  std::string out("\xFF\xFE", 2);
  char16_t previous = 0;
  for (char16_t unit : *text) {
    // `previous` is the last input unit, so an existing CRLF passes unchanged and a lone CR stays
    // alone.
    if (unit == u'\n' && previous != u'\r') Append16(out, u'\r');
    Append16(out, unit);
    previous = unit;
  }
  return out;
}

bool ParseVersionNumbers(std::string_view text, uint16_t parts[4]) {
  std::fill(parts, parts + 4, uint16_t{0});
  int index = 0;
  uint32_t value = 0;
  bool digit = false;
  // Runs one step past the end so that the end closes the last number as a dot does: "1.2" gives
  // 1, 2, 0, 0. After a failure `parts` may hold the numbers read so far.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      // Refuses empty text, empty parts as in "1..2" or "1.", and a fifth part.
      if (!digit || index == 4) return false;
      parts[index++] = static_cast<uint16_t>(value);
      value = 0;
      digit = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[i] - '0');
      // Checked after each digit, so `value` stays below 655360 and cannot overflow.
      if (value > 0xFFFF) return false;
      digit = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace mkpe
