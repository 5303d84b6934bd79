#include "pe/pe_resources.h"

#include <vector>

#include "support/case_fold.h"

namespace zol::pe {

using support::FoldCase;

namespace {

// Little-endian reads that fail instead of reading past the end.
std::optional<uint16_t> Read16(std::string_view data, uint64_t offset) {
  if (offset > data.size() || data.size() - offset < 2) return std::nullopt;
  auto b = [&](uint64_t i) {
    return static_cast<uint16_t>(static_cast<unsigned char>(data[offset + i]));
  };
  return static_cast<uint16_t>(b(0) | (b(1) << 8));
}

std::optional<uint32_t> Read32(std::string_view data, uint64_t offset) {
  std::optional<uint16_t> low = Read16(data, offset), high = Read16(data, offset + 2);
  if (!low || !high) return std::nullopt;
  return static_cast<uint32_t>(*low) | (static_cast<uint32_t>(*high) << 16);
}

struct Section {
  uint32_t virtualAddress;
  uint32_t mappedSize;  // bytes of the section that the file backs
  uint32_t rawOffset;
};

// In an entry's name field this bit marks an offset to a string; in its data field it marks a
// subdirectory.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kResourceDirectoryIndex = 2;

class PeImage {
 public:
  explicit PeImage(std::string_view image) : image_(image) {}

  // Reads the headers; false when this is not a PE image with a resource directory.
  bool Open() {
    if (image_.substr(0, 2) != "MZ") return false;
    std::optional<uint32_t> peOffset = Read32(image_, 0x3C);
    if (!peOffset || Read32(image_, *peOffset) != 0x00004550u) return false;  // "PE\0\0"
    uint64_t coff = uint64_t{*peOffset} + 4;
    std::optional<uint16_t> sectionCount = Read16(image_, coff + 2);
    std::optional<uint16_t> optionalSize = Read16(image_, coff + 16);
    if (!sectionCount || !optionalSize) return false;
    uint64_t optional = coff + 20;
    std::optional<uint16_t> magic = Read16(image_, optional);
    if (!magic) return false;
    uint64_t countOffset;
    if (*magic == 0x10B) {
      countOffset = 92;  // PE32
    } else if (*magic == 0x20B) {
      countOffset = 108;  // PE32+
    } else {
      return false;
    }
    std::optional<uint32_t> directoryCount = Read32(image_, optional + countOffset);
    uint64_t directory = optional + countOffset + 4 + 8 * kResourceDirectoryIndex;
    if (!directoryCount || *directoryCount <= kResourceDirectoryIndex ||
        directory + 8 > optional + *optionalSize) {
      return false;
    }
    std::optional<uint32_t> resourceRva = Read32(image_, directory);
    if (!resourceRva || *resourceRva == 0) return false;

    uint64_t table = optional + *optionalSize;
    for (uint16_t i = 0; i < *sectionCount; ++i) {
      uint64_t header = table + 40 * uint64_t{i};
      std::optional<uint32_t> virtualSize = Read32(image_, header + 8),
                              virtualAddress = Read32(image_, header + 12),
                              rawSize = Read32(image_, header + 16),
                              rawOffset = Read32(image_, header + 20);
      if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return false;
      uint32_t mapped = *virtualSize != 0 && *virtualSize < *rawSize ? *virtualSize : *rawSize;
      sections_.push_back({*virtualAddress, mapped, *rawOffset});
    }
    std::optional<std::string_view> resources = MapToEnd(*resourceRva);
    if (!resources) return false;
    resources_ = *resources;
    return true;
  }

  std::optional<std::string_view> Find(const ResourceType& type, uint16_t id) const {
    const std::u16string foldedName = type.numeric ? std::u16string() : FoldCase(type.name);
    std::optional<uint32_t> typeEntry =
        FindEntry(0, [&](uint32_t name) { return MatchesType(name, type, foldedName); });
    if (!typeEntry || !(*typeEntry & kHighBit)) return std::nullopt;
    std::optional<uint32_t> nameEntry =
        FindEntry(*typeEntry & ~kHighBit, [&](uint32_t name) { return name == id; });
    if (!nameEntry || !(*nameEntry & kHighBit)) return std::nullopt;
    std::optional<uint32_t> languageEntry =
        FindEntry(*nameEntry & ~kHighBit, [](uint32_t) { return true; });
    if (!languageEntry || (*languageEntry & kHighBit)) return std::nullopt;
    std::optional<uint32_t> dataRva = Read32(resources_, *languageEntry);
    std::optional<uint32_t> dataSize = Read32(resources_, uint64_t{*languageEntry} + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    std::optional<std::string_view> data = MapToEnd(*dataRva);
    if (!data || data->size() < *dataSize) return std::nullopt;
    return data->substr(0, *dataSize);
  }

 private:
  // The file bytes from `rva` to the end of the section that holds it.
  std::optional<std::string_view> MapToEnd(uint32_t rva) const {
    for (const Section& section : sections_) {
      if (rva < section.virtualAddress || rva - section.virtualAddress >= section.mappedSize)
        continue;
      uint64_t offset = uint64_t{section.rawOffset} + (rva - section.virtualAddress);
      uint64_t end = uint64_t{section.rawOffset} + section.mappedSize;
      if (end > image_.size()) end = image_.size();
      if (offset >= end) return std::nullopt;
      return image_.substr(offset, end - offset);
    }
    return std::nullopt;
  }

  // The OffsetToData field of the first entry of the directory at `directory` whose name field
  // satisfies `matches`. Named entries come first, then numbered ones, as the format orders them.
  template <typename Matches>
  std::optional<uint32_t> FindEntry(uint32_t directory, Matches matches) const {
    std::optional<uint16_t> named = Read16(resources_, uint64_t{directory} + 12);
    std::optional<uint16_t> numbered = Read16(resources_, uint64_t{directory} + 14);
    if (!named || !numbered) return std::nullopt;
    uint64_t count = uint64_t{*named} + *numbered;
    uint64_t first = uint64_t{directory} + 16;
    // This one check covers the whole entry array, which is why the reads in the loop are
    // dereferenced untested.
    if (first + 8 * count > resources_.size()) return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
      uint32_t name = *Read32(resources_, first + 8 * i);
      if (matches(name)) return *Read32(resources_, first + 8 * i + 4);
    }
    return std::nullopt;
  }

  // Simple case folding keeps the number of code units, so names of another length are skipped
  // before any folding: a directory of many long names costs no more than the query's length each.
  bool MatchesType(uint32_t name, const ResourceType& type,
                   const std::u16string& foldedName) const {
    if (type.numeric) return name == type.number;
    if (!(name & kHighBit)) return false;
    uint64_t offset = name & ~kHighBit;
    std::optional<uint16_t> length = Read16(resources_, offset);
    if (!length || *length != foldedName.size() ||
        offset + 2 + 2 * uint64_t{*length} > resources_.size())
      return false;
    std::u16string text(*length, u'\0');
    for (uint16_t i = 0; i < *length; ++i)
      text[i] = static_cast<char16_t>(*Read16(resources_, offset + 2 + 2 * i));
    return FoldCase(text) == foldedName;
  }

  std::string_view image_;
  std::vector<Section> sections_;
  // Runs to the end of the section's mapped bytes, not to the directory's declared size.
  std::string_view resources_;
};

}  // namespace

ResourceType ResourceType::FromText(std::u16string_view text) {
  if (text.size() >= 2 && text.size() <= 6 && text.front() == u'#') {
    uint32_t number = 0;
    bool digits = true;
    for (char16_t c : text.substr(1)) {
      if (c < u'0' || c > u'9')
        digits = false;
      else
        number = number * 10 + (c - u'0');
    }
    if (digits && number <= 0xFFFF) return Numeric(static_cast<uint16_t>(number));
  }
  return {std::u16string(text), 0, false};
}

std::optional<std::string_view> FindPeResource(std::string_view image, const ResourceType& type,
                                               uint16_t id) {
  if (!type.numeric && type.name.empty()) return std::nullopt;
  PeImage pe(image);
  if (!pe.Open()) return std::nullopt;
  return pe.Find(type, id);
}

}  // namespace zol::pe
