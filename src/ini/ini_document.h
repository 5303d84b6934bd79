// One INI file in memory: parsed once, queried by section and key, edited into new bytes.
//
// The document keeps the file's bytes as they are and, beside them, only the offsets of the
// section headers, found by one fast scan. Two hash indexes are built as questions come: folded
// section name -> first section of that name, once a second section is looked up (one look-up
// scans the headers); section and folded key name -> first key line of that name, filled for a
// section the first time one of its keys is looked up. Lines are found again in the bytes when
// needed. An edit never changes the document: it answers the bytes of the edited file, in which
// every line the edit does not touch is kept byte for byte, and the document of those bytes is
// made from it without scanning them again.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_set>
#include <vector>

#include "ini/ini_view.h"

namespace zol::ini {

enum class EditStatus {
  Changed,         // `bytes` holds the edited file
  Unchanged,       // the edit leaves the file byte for byte as it is
  Refused,         // the text would not read back as written (it would change the file's structure)
  SectionMissing,  // the section to rename does not exist
  NameTaken,       // another section already has the new name
  TooLarge,        // the file is beyond what the engine handles (4 GiB)
};

// Where an edit put its text: the code units [begin, end) of the old body became `length` new ones.
struct EditSplice {
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t length = 0;
};

// Keys with their values, for the edits that set several at once.
using KeyValues = std::span<const std::pair<std::u16string_view, std::u16string_view>>;

struct EditResult {
  EditResult() = default;
  EditResult(EditStatus status, std::string bytes, EditSplice splice = {})
      : status(status), bytes(std::move(bytes)), splice(splice) {}

  EditStatus status = EditStatus::Unchanged;
  std::string bytes;
  EditSplice splice;  // when Changed
};

class IniDocument final : public IniView {
 public:
  // Parses `bytes`: UTF-16LE when they start with FF FE, else 8-bit UTF-8 (a leading UTF-8
  // byte-order mark is kept aside). Any bytes are accepted.
  explicit IniDocument(std::string bytes);
  // As above, but lines that edits add end with `lineBreak` (encoded as the file is) instead of
  // the first line's break, in this document and in every document made from its edits: a piece
  // of a larger file breaks its new lines as the whole file would.
  IniDocument(std::string bytes, std::string_view lineBreak);
  // The document of `edit`, a Changed result of an edit of `before`: its bytes, with the section
  // headers taken over from `before` instead of being searched for again.
  IniDocument(const IniDocument& before, EditResult&& edit);
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  const std::string& bytes() const { return bytes_; }
  bool isUtf16() const { return width_ == 2; }
  // Whether the file was too large to be read (it then reads as empty and refuses edits).
  bool tooLarge() const { return tooLarge_; }
  // Bytes held for this document, the file's own included.
  size_t memoryUse() const;

  // The byte offset of each section header line, in file order.
  std::vector<size_t> HeaderOffsets() const;
  // The name of the first section header, as the file spells it (empty names included); nothing
  // when the file has no header.
  std::optional<std::u16string> FirstHeaderName() const;
  // The encoded line break that edits end new lines with.
  const std::string& lineBreak() const { return lineBreak_; }
  // The one a file of these bytes ends new lines with: the break of its first line, else CR LF.
  std::string FirstLineBreak() const;
  // The byte-order mark the file starts with (empty for none).
  std::string_view byteOrderMark() const { return std::string_view(bytes_).substr(0, bodyBegin_); }
  // The key under which sections match `callerName` (spaces trimmed, simple case folding).
  static std::u16string FoldedName(std::u16string_view callerName);

  std::optional<std::u16string> Value(std::u16string_view section,
                                      std::u16string_view key) const override;
  std::vector<std::u16string> SectionNames() const override;
  std::optional<std::vector<std::u16string>> SectionLines(
      std::u16string_view section) const override;
  // One hash look-up, whatever the number of sections.
  bool HasSection(std::u16string_view section) const override;
  std::optional<std::u16string> SectionName(std::u16string_view section) const override;
  bool HasSectionKeyed(const std::string& key, NameKey keyOf) const override;

  // Sets key=value: replaces the key's line in place, or adds a line after the section's last
  // line that is neither comment nor blank, or appends the section at the end of the file. A value
  // that reading would change (blanks around it, or one pair of enclosing quotes) is written
  // inside one pair of double quotes, so that Value answers it as given.
  // Refused: a line break anywhere, a "]" in the section, a "=" in the key, a key whose first
  // non-blank character is "[" or ";", a section or key that begins or ends with a blank other
  // than a space (these would not read back under the name written), and in an 8-bit file any
  // text that is not well-formed UTF-16 (a lone surrogate cannot be stored in UTF-8).
  EditResult WithKey(std::u16string_view section, std::u16string_view key,
                     std::u16string_view value) const;
  // Sets each key=value of `keys` in turn, as WithKey does, in one edit: the result holds all of
  // them or, when one is refused, none (that key's status is answered).
  EditResult WithKeys(std::u16string_view section, KeyValues keys) const;
  // Removes the section's header and every line of it that is not a comment.
  EditResult WithoutSection(std::u16string_view section) const;
  // Replaces the section's header in place; the new name may differ only in case from the old.
  // A new name WithKey would refuse as a section is refused.
  EditResult WithSectionRenamed(std::u16string_view oldName, std::u16string_view newName) const;
  // Renames the section and then sets each key=value of `keys` in it, in one edit.
  EditResult WithSectionRenamed(std::u16string_view oldName, std::u16string_view newName,
                                KeyValues keys) const;

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // A line as unit offsets into the body: [begin, contentEnd) is its text, [contentEnd, end) its
  // line break (empty for a last line without one).
  struct Line {
    uint32_t begin;
    uint32_t contentEnd;
    uint32_t end;
  };
  enum class Kind { Blank, Comment, Header, Key, Text };
  struct Span {
    uint32_t begin;
    uint32_t end;
  };
  struct Slot {
    uint32_t hash;
    uint32_t value;  // kNone when the slot is free
  };

  char16_t Unit(uint32_t index) const;
  size_t ByteOf(uint32_t index) const { return bodyBegin_ + static_cast<size_t>(index) * width_; }
  std::string_view Raw(uint32_t begin, uint32_t end) const;
  std::u16string Text(Span span) const;
  std::string Encode(std::u16string_view text) const;
  // Whether Encode keeps `text` as it is: a UTF-16 file holds any code units, UTF-8 only
  // well-formed text (a lone surrogate would come back as U+FFFD).
  bool Encodable(std::u16string_view text) const;

  Line LineAt(uint32_t begin) const;
  Span Trimmed(uint32_t begin, uint32_t end) const;
  Kind KindOf(const Line& line) const;
  Span HeaderName(const Line& line) const;
  Span KeyName(const Line& line) const;
  // The name of the key line that starts at `lineBegin`, read no further than its "=".
  Span KeyNameAt(uint32_t lineBegin) const;
  Span ValueText(const Line& line) const;
  uint32_t SectionEnd(uint32_t ordinal) const;

  // The caller holds indexMutex_ for the look-ups and index builders below.
  uint32_t FindSection(std::u16string_view folded) const;
  uint32_t FindKey(uint32_t ordinal, std::u16string_view folded) const;
  uint32_t SectionSlot(std::u16string_view folded, uint32_t hash) const;
  uint32_t KeySlot(uint32_t ordinal, std::u16string_view folded) const;
  void IndexSections() const;
  void IndexKeys(uint32_t ordinal) const;
  void AddSection(uint32_t ordinal, Span name) const;
  void AddKey(uint32_t ordinal, uint32_t lineBegin, Span name) const;

  uint32_t FirstSection(std::u16string_view callerName) const;
  uint32_t FirstKey(uint32_t ordinal, std::u16string_view callerName) const;
  bool NameIs(Span name, std::u16string_view folded) const;
  uint32_t FoldedHash(Span name) const;
  void ReadLayout();
  uint32_t NextBracket(uint32_t from, uint32_t end) const;
  void AddHeaders(uint32_t begin, uint32_t end);
  static void Grow(std::vector<Slot>& slots);
  static bool HasSlot(const std::vector<Slot>& slots, uint32_t hash);
  static uint32_t KeyHash(uint32_t ordinal, uint32_t nameHash);

  EditResult Splice(uint32_t begin, uint32_t end, std::string_view replacement) const;

  std::string bytes_;
  size_t bodyBegin_ = 0;  // after the byte-order mark
  uint32_t units_ = 0;    // code units of the body (an odd last byte of UTF-16 is not one)
  unsigned width_ = 1;    // bytes per code unit
  bool tooLarge_ = false;
  std::string lineBreak_;           // encoded break of new lines: the file's first, else CR LF
  bool lineBreakGiven_ = false;     // lineBreak_ was given at construction, not taken from the file
  std::vector<uint32_t> sections_;  // begin of each header line, in file order

  // Built as look-ups come, from threads that share the document.
  mutable std::mutex indexMutex_;
  mutable bool scannedOnce_ = false;  // the one look-up answered by a scan has been made
  mutable bool sectionsIndexed_ = false;
  mutable std::vector<Slot> sectionSlots_;
  mutable std::vector<Slot> keySlots_;
  mutable std::vector<bool> keysIndexed_;  // per section: its keys are in keySlots_
  mutable uint32_t sectionCount_ = 0;      // entries in sectionSlots_
  mutable std::u16string lastFolded_;      // the folded name of the section found last
  mutable uint32_t lastOrdinal_ = kNone;   // and that section, kNone before the first
  mutable uint32_t keyCount_ = 0;          // entries in keySlots_
  mutable NameKey keyedBy_ = nullptr;      // the function the keys below were made with
  mutable std::unordered_set<std::string> nameKeys_;
};

}  // namespace zol::ini
