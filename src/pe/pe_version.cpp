#include "pe/pe_version.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "support/case_fold.h"

namespace zol::pe {

using support::FoldCase;

namespace {

// One node of the version tree: header words, a zero-terminated key, then the value and the
// children, each starting on a 4-byte boundary counted from the start of the block.
struct Node {
  std::u16string key;
  std::string_view value;  // bytes; text values run to their first zero unit
  uint64_t childrenBegin = 0;
  uint64_t end = 0;
};

constexpr uint64_t kHeaderBytes = 6;

uint64_t Align4(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

uint16_t Word(std::string_view block, uint64_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(block[offset]) |
                               (static_cast<unsigned char>(block[offset + 1]) << 8));
}

// The node at `offset`, which must end by `limit` (the end of its parent).
std::optional<Node> ReadNode(std::string_view block, uint64_t offset, uint64_t limit) {
  if (offset + kHeaderBytes > limit) return std::nullopt;
  uint16_t length = Word(block, offset);
  uint16_t valueLength = Word(block, offset + 2);
  uint16_t type = Word(block, offset + 4);
  if (length < kHeaderBytes || offset + length > limit) return std::nullopt;
  Node node;
  node.end = offset + length;
  uint64_t at = offset + kHeaderBytes;
  for (;; at += 2) {
    if (at + 2 > node.end) return std::nullopt;
    char16_t unit = static_cast<char16_t>(Word(block, at));
    if (unit == 0) break;
    node.key += unit;
  }
  uint64_t valueBegin = Align4(at + 2);
  if (valueBegin > node.end) valueBegin = node.end;
  // Text values count their length in characters, binary ones in bytes.
  uint64_t valueBytes = type == 1 ? 2 * uint64_t{valueLength} : valueLength;
  if (valueBytes > node.end - valueBegin) valueBytes = node.end - valueBegin;
  node.value = block.substr(valueBegin, valueBytes);
  node.childrenBegin = Align4(valueBegin + valueBytes);
  return node;
}

// The node reached from the root by child keys `path` (without regard to case). The depth is that
// of the path and every child lies strictly inside its parent, so the walk always ends.
std::optional<Node> FindNode(std::string_view block,
                             std::initializer_list<std::u16string_view> path) {
  std::optional<Node> node = ReadNode(block, 0, block.size());
  for (std::u16string_view key : path) {
    if (!node) return std::nullopt;
    std::u16string wanted = FoldCase(key);
    std::optional<Node> found;
    for (uint64_t child = node->childrenBegin; child < node->end;) {
      std::optional<Node> candidate = ReadNode(block, child, node->end);
      if (!candidate) break;
      if (FoldCase(candidate->key) == wanted) {
        found = candidate;
        break;
      }
      child = Align4(candidate->end);
    }
    node = found;
  }
  return node;
}

}  // namespace

std::u16string ReadProductVersion(std::string_view block) {
  std::optional<Node> translation = FindNode(block, {u"VarFileInfo", u"Translation"});
  if (!translation || translation->value.size() < 4) return {};
  uint16_t language = Word(translation->value, 0), codePage = Word(translation->value, 2);
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string table;
  for (uint16_t word : {language, codePage}) {
    for (int shift = 12; shift >= 0; shift -= 4) table += kHex[(word >> shift) & 0xF];
  }
  std::optional<Node> version = FindNode(block, {u"StringFileInfo", table, u"ProductVersion"});
  if (!version) return {};
  std::u16string text;
  for (uint64_t i = 0; i + 2 <= version->value.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(Word(version->value, i));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

}  // namespace zol::pe
