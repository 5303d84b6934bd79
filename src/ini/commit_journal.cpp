/*
 * Packs target paths with their contents into one journal text and unpacks it again. Lengths
 * precede the fields, so contents may hold newlines or any other bytes. Decoding yields the whole
 * list or nothing: a journal cut short lacks its end line and is refused.
 */
#include "ini/commit_journal.h"

#include <charconv>

#include "platform/env.h"

namespace zol::ini {
namespace {

constexpr std::string_view kMagic = "zolini journal 1\n";
constexpr std::string_view kEnd = "end\n";

void AddField(std::string& out, std::string_view field) {
  // "abc" becomes "3\nabc\n".
  out += std::to_string(field.size());
  out += '\n';
  out += field;
  out += '\n';
}

// One "<length>\n<bytes>\n" field from the front of `rest`.
std::optional<std::string> TakeField(std::string_view& rest) {
  const std::size_t newline = rest.find('\n');
  // 20 digits are enough for the largest 64-bit length.
  if (newline == std::string_view::npos || newline == 0 || newline > 20) return std::nullopt;
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + newline, length);
  // The number must fill the whole line, so "12x" is refused, as is a value too large for size_t.
  if (error != std::errc() || end != rest.data() + newline) return std::nullopt;
  rest.remove_prefix(newline + 1);
  // The first test keeps the subtraction from wrapping, and the second ensures that rest[length]
  // exists.
  if (length > rest.size() || rest.size() - length < 1 || rest[length] != '\n') return std::nullopt;
  std::string field(rest.substr(0, length));
  rest.remove_prefix(length + 1);
  return field;
}

}  // namespace

// For "conf/a.ini" the file name is ".zolini-a.ini.journal", in the target's folder.
std::string JournalPathOf(const std::string& target) {
  const std::string folder = platform::FolderOf(target);
  const std::string name = target.substr(
      target.find_last_of("/\\") == std::string::npos ? 0 : target.find_last_of("/\\") + 1);
  return platform::JoinFolder(folder, ".zolini-" + name + ".journal");
}

std::string EncodeJournal(const std::vector<JournalEntry>& entries) {
  std::string out(kMagic);
  for (const JournalEntry& entry : entries) {
    AddField(out, entry.target);
    AddField(out, entry.bytes);
  }
  out += kEnd;
  return out;
}

std::optional<std::vector<JournalEntry>> DecodeJournal(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  bytes.remove_prefix(kMagic.size());
  std::vector<JournalEntry> entries;
  // Compares all that remains, so bytes after the end line are refused too: "end" is no length.
  while (bytes != kEnd) {
    std::optional<std::string> target = TakeField(bytes);
    if (!target || target->empty()) return std::nullopt;
    std::optional<std::string> content = TakeField(bytes);
    if (!content) return std::nullopt;
    entries.push_back({std::move(*target), std::move(*content)});
  }
  // An empty list can be encoded but does not decode.
  if (entries.empty()) return std::nullopt;
  return entries;
}

}  // namespace zol::ini
