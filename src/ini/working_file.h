// A file being edited in a transaction: its sections kept as separate small documents, so that an
// edit costs what the section it touches costs, not what the whole file does.
//
// The file is cut before each section header: a first piece holds what comes before the first
// header (with the byte-order mark), and each further piece one header and the lines up to the
// next. An edit is made by the piece that holds the first section of its name, with the same rules
// and the same result as the edit of the whole file; a section the file lacks is appended by the
// last piece that holds anything, and then becomes a piece of its own. Bytes() joins the pieces
// into exactly the bytes that the same edits, one after the other, make of the whole file. New
// lines end with the break of the file's first line as it is now (a deleted first section hands
// that part to the next line), and the odd last byte of a UTF-16 file is kept aside, last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ini/ini_document.h"
#include "ini/ini_view.h"

namespace zol::ini {

class WorkingFile final : public IniView {
 public:
  // The file `original` (not too large) cut into its sections; an edit that would make the file
  // larger than `maxBytes` is TooLarge.
  WorkingFile(const IniDocument& original, size_t maxBytes);
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  // The edits of IniDocument, made in place; each answers the status its result had there.
  EditStatus WithKey(std::u16string_view section, std::u16string_view key,
                     std::u16string_view value);
  EditStatus WithKeys(std::u16string_view section, KeyValues keys);
  EditStatus WithoutSection(std::u16string_view section);
  EditStatus WithSectionRenamed(std::u16string_view oldName, std::u16string_view newName,
                                KeyValues keys);

  // The whole file as it is now.
  std::string Bytes() const;
  // Its size in bytes.
  size_t size() const noexcept { return size_; }

  std::optional<std::u16string> Value(std::u16string_view section,
                                      std::u16string_view key) const override;
  std::vector<std::u16string> SectionNames() const override;
  std::optional<std::vector<std::u16string>> SectionLines(
      std::u16string_view section) const override;
  bool HasSection(std::u16string_view section) const override;
  std::optional<std::u16string> SectionName(std::u16string_view section) const override;
  bool HasSectionKeyed(const std::string& key, NameKey keyOf) const override;

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  using Edit = std::function<EditResult(const IniDocument&)>;

  // One piece; `document` of a piece after the first starts with the file's byte-order mark when
  // the file is UTF-16, which Bytes() leaves out.
  struct Piece {
    explicit Piece(std::unique_ptr<IniDocument> document) : document(std::move(document)) {}

    std::unique_ptr<IniDocument> document;
    std::u16string spelled;   // the name of its header as the file spells it
    std::u16string folded;    // and folded
    mutable std::string key;  // and keyed, while the keys are kept
    bool header = false;      // whether it holds one (a section removed leaves its comments)
  };

  std::unique_ptr<IniDocument> Document(std::string bytes) const;
  size_t OwnSize(uint32_t piece) const;
  // Whether the piece holds any line (a byte-order mark alone holds none).
  bool HasLines(uint32_t piece) const;
  // After an edit of piece `edited`: finds the file's first line again when no piece before
  // `edited` holds one, and takes its break for new lines.
  void FollowFirstLine(uint32_t edited);
  // What every change of piece `edited` ends with: the first line followed, empty pieces at the
  // end dropped.
  void Settle(uint32_t edited);
  // The piece that holds the first section of the caller's name, or kNone.
  uint32_t Find(std::u16string_view callerName) const;
  // The last piece that holds any bytes (the first piece when none does): the last piece, since
  // Settle drops empty pieces at the end.
  uint32_t LastFilled() const;
  // Makes `edit` with piece `piece`, replaces the piece by the result and cuts off the sections the
  // edit appended to it as pieces of their own.
  EditStatus Apply(uint32_t piece, const Edit& edit);
  void Index(uint32_t piece);
  void Unindex(uint32_t piece);
  // Adds or removes the piece's name in the kept keys; a key that cannot be made drops them.
  void KeyIn(const Piece& piece) noexcept;
  void KeyOut(const Piece& piece) noexcept;

  bool utf16_ = false;
  std::string lineBreak_;
  std::string oddByte_;  // the last byte of a UTF-16 file of an odd size, which no edit moves
  size_t maxBytes_;
  size_t size_ = 0;
  std::vector<Piece> pieces_;
  uint32_t firstLines_ = kNone;  // the first piece that holds a line, or kNone
  // Folded section name -> the pieces whose header bears it, in file order.
  std::unordered_map<std::u16string, std::vector<uint32_t>> index_;
  // Key -> the number of non-empty section names that have it, once asked for (keyedBy_ set).
  mutable NameKey keyedBy_ = nullptr;
  mutable std::unordered_map<std::string, uint32_t> keys_;
};

}  // namespace zol::ini
