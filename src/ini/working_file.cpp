#include "ini/working_file.h"

#include <algorithm>
#include <utility>

namespace zol::ini {
namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

}  // namespace

WorkingFile::WorkingFile(const IniDocument& original, size_t maxBytes)
    : utf16_(original.isUtf16()),
      lineBreak_(original.lineBreak()),
      maxBytes_(maxBytes),
      size_(original.bytes().size()) {
  const std::string& file = original.bytes();
  // An odd byte after the last code unit stays last whatever is appended: the pieces hold whole
  // units, so that the last of them ends its lines as the file does.
  const size_t units = utf16_ && file.size() % 2 == 1 ? file.size() - 1 : file.size();
  oddByte_ = file.substr(units);
  const std::string_view bytes = std::string_view(file).substr(0, units);
  const std::vector<size_t> cuts = original.HeaderOffsets();
  pieces_.reserve(cuts.size() + 1);
  const size_t firstCut = cuts.empty() ? bytes.size() : cuts.front();
  pieces_.emplace_back(Document(std::string(bytes.substr(0, firstCut))));
  for (size_t i = 0; i < cuts.size(); ++i) {
    const size_t end = i + 1 < cuts.size() ? cuts[i + 1] : bytes.size();
    std::string piece = utf16_ ? std::string(kUtf16Mark) : std::string();
    piece.append(bytes.substr(cuts[i], end - cuts[i]));
    pieces_.emplace_back(Document(std::move(piece)));
  }
  for (uint32_t i = 0; i < pieces_.size(); ++i) Index(i);
  FollowFirstLine(0);
}

std::unique_ptr<IniDocument> WorkingFile::Document(std::string bytes) const {
  return std::make_unique<IniDocument>(std::move(bytes), lineBreak_);
}

size_t WorkingFile::OwnSize(uint32_t piece) const {
  const size_t held = pieces_[piece].document->bytes().size();
  return piece > 0 && utf16_ ? held - kUtf16Mark.size() : held;
}

bool WorkingFile::HasLines(uint32_t piece) const {
  const IniDocument& document = *pieces_[piece].document;
  return document.bytes().size() > document.byteOrderMark().size();
}

void WorkingFile::FollowFirstLine(uint32_t edited) {
  if (firstLines_ != kNone && edited > firstLines_) return;
  // No piece before `edited` holds a line: the first line is in it or after it.
  firstLines_ = kNone;
  for (uint32_t piece = edited; piece < pieces_.size(); ++piece) {
    if (HasLines(piece)) {
      firstLines_ = piece;
      break;
    }
  }
  lineBreak_ = pieces_[firstLines_ == kNone ? 0 : firstLines_].document->FirstLineBreak();
}

void WorkingFile::Index(uint32_t piece) {
  Piece& p = pieces_[piece];
  const std::optional<std::u16string> name = p.document->FirstHeaderName();
  p.header = name.has_value();
  if (!p.header) return;
  p.spelled = *name;
  p.folded = IniDocument::FoldedName(*name);
  std::vector<uint32_t>& holders = index_[p.folded];
  holders.insert(std::lower_bound(holders.begin(), holders.end(), piece), piece);
  KeyIn(p);
}

void WorkingFile::KeyIn(const Piece& piece) noexcept {
  if (keyedBy_ == nullptr || piece.spelled.empty()) return;
  try {
    piece.key = keyedBy_(piece.spelled);
    ++keys_[piece.key];
  } catch (...) {
    keyedBy_ = nullptr;  // made anew at the next question, which then meets the failure itself
    keys_.clear();
  }
}

void WorkingFile::KeyOut(const Piece& piece) noexcept {
  if (keyedBy_ == nullptr || piece.spelled.empty()) return;
  const auto found = keys_.find(piece.key);
  if (found != keys_.end() && --found->second == 0) keys_.erase(found);
}

bool WorkingFile::HasSectionKeyed(const std::string& key, NameKey keyOf) const {
  if (keyedBy_ != keyOf) {
    std::unordered_map<std::string, uint32_t> keys;
    for (const Piece& piece : pieces_) {
      if (!piece.header || piece.spelled.empty()) continue;
      piece.key = keyOf(piece.spelled);  // kept, for taking it out again
      ++keys[piece.key];
    }
    keys_ = std::move(keys);
    keyedBy_ = keyOf;
  }
  return keys_.count(key) != 0;
}

void WorkingFile::Unindex(uint32_t piece) {
  Piece& p = pieces_[piece];
  if (!p.header) return;
  const auto found = index_.find(p.folded);
  std::vector<uint32_t>& holders = found->second;
  holders.erase(std::lower_bound(holders.begin(), holders.end(), piece));
  if (holders.empty()) index_.erase(found);
  KeyOut(p);
  p.header = false;
}

uint32_t WorkingFile::Find(std::u16string_view callerName) const {
  const auto found = index_.find(IniDocument::FoldedName(callerName));
  return found == index_.end() ? kNone : found->second.front();
}

uint32_t WorkingFile::LastFilled() const { return static_cast<uint32_t>(pieces_.size() - 1); }

EditStatus WorkingFile::Apply(uint32_t piece, const Edit& edit) {
  // The piece was made when the file's first line ended otherwise.
  if (pieces_[piece].document->lineBreak() != lineBreak_)
    pieces_[piece].document = Document(pieces_[piece].document->bytes());
  EditResult result = edit(*pieces_[piece].document);
  if (result.status != EditStatus::Changed) return result.status;
  const size_t mark = piece > 0 && utf16_ ? kUtf16Mark.size() : 0;
  const size_t grown = size_ - OwnSize(piece) + (result.bytes.size() - mark);
  if (grown > maxBytes_) return EditStatus::TooLarge;
  std::unique_ptr<IniDocument> edited = Document(std::move(result.bytes));
  size_ = grown;
  Unindex(piece);
  // A piece holds one header at most, on its first line: the sections an edit appended become
  // pieces of their own, right after it.
  const size_t start = edited->byteOrderMark().size();
  std::vector<size_t> cuts;
  for (size_t offset : edited->HeaderOffsets()) {
    if (offset > start) cuts.push_back(offset);
  }
  if (cuts.empty()) {
    pieces_[piece].document = std::move(edited);
    Index(piece);
    Settle(piece);
    return EditStatus::Changed;
  }
  const std::string& bytes = edited->bytes();
  std::vector<Piece> appended;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const size_t end = i + 1 < cuts.size() ? cuts[i + 1] : bytes.size();
    std::string part = utf16_ ? std::string(kUtf16Mark) : std::string();
    part.append(bytes, cuts[i], end - cuts[i]);
    appended.emplace_back(Document(std::move(part)));
  }
  pieces_[piece].document = Document(bytes.substr(0, cuts.front()));
  // The index numbers only pieces with a header: when none follows this one (the usual case of
  // an appended section, even after a removed section left an empty piece at the end), no
  // number in it moves, and renumbering every piece on each append would make n new sections
  // cost n² steps.
  const bool noHeaderAfter = std::none_of(pieces_.begin() + piece + 1, pieces_.end(),
                                          [](const Piece& p) { return p.header; });
  const uint32_t firstAppended = piece + 1;
  pieces_.insert(pieces_.begin() + firstAppended, std::make_move_iterator(appended.begin()),
                 std::make_move_iterator(appended.end()));
  if (noHeaderAfter) {
    for (uint32_t i = piece; i < firstAppended + cuts.size(); ++i) Index(i);
  } else {
    // The pieces after it moved: number them anew.
    index_.clear();
    keys_.clear();
    for (uint32_t i = 0; i < pieces_.size(); ++i) Index(i);
  }
  Settle(piece);
  return EditStatus::Changed;
}

void WorkingFile::Settle(uint32_t edited) {
  FollowFirstLine(edited);
  // Pieces left empty at the end (sections deleted there) hold nothing and no header: dropped, so
  // that the next section appended lands at the end, without numbering the pieces anew.
  while (pieces_.size() > 1 && OwnSize(static_cast<uint32_t>(pieces_.size() - 1)) == 0)
    pieces_.pop_back();
}

EditStatus WorkingFile::WithKey(std::u16string_view section, std::u16string_view key,
                                std::u16string_view value) {
  const uint32_t piece = Find(section);
  return Apply(piece == kNone ? LastFilled() : piece,
               [&](const IniDocument& d) { return d.WithKey(section, key, value); });
}

EditStatus WorkingFile::WithKeys(std::u16string_view section, KeyValues keys) {
  const uint32_t piece = Find(section);
  return Apply(piece == kNone ? LastFilled() : piece,
               [&](const IniDocument& d) { return d.WithKeys(section, keys); });
}

EditStatus WorkingFile::WithoutSection(std::u16string_view section) {
  const uint32_t piece = Find(section);
  if (piece == kNone) return EditStatus::Unchanged;
  return Apply(piece, [&](const IniDocument& d) { return d.WithoutSection(section); });
}

EditStatus WorkingFile::WithSectionRenamed(std::u16string_view oldName, std::u16string_view newName,
                                           KeyValues keys) {
  // An empty file of the same encoding answers what the whole file would before it looks at its
  // sections: a refused new name, else a missing old one.
  const IniDocument empty(utf16_ ? std::string(kUtf16Mark) : std::string());
  const uint32_t piece = Find(oldName);
  if (piece == kNone) return empty.WithSectionRenamed(oldName, newName).status;
  const uint32_t holder = Find(newName);
  if (holder != kNone && holder != piece) {
    const EditStatus status = empty.WithSectionRenamed(u"-", newName).status;
    return status == EditStatus::Refused ? status : EditStatus::NameTaken;
  }
  return Apply(piece,
               [&](const IniDocument& d) { return d.WithSectionRenamed(oldName, newName, keys); });
}

std::string WorkingFile::Bytes() const {
  std::string bytes;
  bytes.reserve(size_);
  for (uint32_t i = 0; i < pieces_.size(); ++i) {
    const std::string& held = pieces_[i].document->bytes();
    bytes.append(held, held.size() - OwnSize(i));
  }
  bytes += oddByte_;
  return bytes;
}

std::optional<std::u16string> WorkingFile::Value(std::u16string_view section,
                                                 std::u16string_view key) const {
  const uint32_t piece = Find(section);
  if (piece == kNone) return std::nullopt;
  return pieces_[piece].document->Value(section, key);
}

std::vector<std::u16string> WorkingFile::SectionNames() const {
  std::vector<std::u16string> names;
  // The names kept when the pieces were indexed: callers walk them once per section they open.
  for (const Piece& piece : pieces_) {
    if (piece.header && !piece.spelled.empty()) names.push_back(piece.spelled);
  }
  return names;
}

std::optional<std::vector<std::u16string>> WorkingFile::SectionLines(
    std::u16string_view section) const {
  const uint32_t piece = Find(section);
  if (piece == kNone) return std::nullopt;
  return pieces_[piece].document->SectionLines(section);
}

bool WorkingFile::HasSection(std::u16string_view section) const { return Find(section) != kNone; }

std::optional<std::u16string> WorkingFile::SectionName(std::u16string_view section) const {
  const uint32_t piece = Find(section);
  if (piece == kNone) return std::nullopt;
  return pieces_[piece].document->SectionName(section);
}

}  // namespace zol::ini
