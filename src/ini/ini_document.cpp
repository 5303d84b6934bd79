#include "ini/ini_document.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "support/case_fold.h"
#include "ini/ini_hash.h"
#include "support/utf8.h"

namespace zol::ini {

using support::DecodeUtf8;
using support::EncodeUtf8;
using support::FoldAscii;
using support::FoldCase;
using support::IsUtf16;
namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }
bool IsBreak(char16_t c) { return c == kCr || c == kLf; }

// The caller's names lose leading and trailing spaces (spaces only).
std::u16string_view TrimSpaces(std::u16string_view text) {
  size_t begin = text.find_first_not_of(u' ');
  if (begin == std::u16string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(u' ') - begin + 1);
}

// A caller's name without its leading and trailing spaces, folded. A short ASCII name, the usual
// case, is folded into the object itself: every key read folds two names, and a folded copy on
// the heap for each would cost more than the look-up.
class FoldedCallerName {
 public:
  explicit FoldedCallerName(std::u16string_view callerName) {
    const std::u16string_view name = TrimSpaces(callerName);
    if (name.size() <= kInline) {
      std::size_t i = 0;
      for (; i < name.size() && name[i] < 0x80; ++i) inline_[i] = FoldAscii(name[i]);
      if (i == name.size()) {
        view_ = std::u16string_view(inline_, i);
        return;
      }
    }
    folded_ = FoldCase(name);
    view_ = folded_;
  }
  FoldedCallerName(const FoldedCallerName&) = delete;
  FoldedCallerName& operator=(const FoldedCallerName&) = delete;

  std::u16string_view view() const noexcept { return view_; }

 private:
  static constexpr std::size_t kInline = 64;
  char16_t inline_[kInline];
  std::u16string folded_;
  std::u16string_view view_;
};

bool HasBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// A key whose first non-blank character is "[" would be read back as a section header, one whose
// first is ";" as a comment.
bool StartsLikeHeaderOrComment(std::u16string_view key) {
  for (char16_t c : key) {
    if (!IsBlank(c)) return c == u'[' || c == u';';
  }
  return false;
}

// A name (already trimmed of spaces) that begins or ends with another blank: lines are read back
// trimmed of every blank, so it would never answer to that name.
bool HasOuterBlank(std::u16string_view name) {
  return !name.empty() && (IsBlank(name.front()) || IsBlank(name.back()));
}

// Section names that the edited file would not give back as they are.
bool IsRefusedSection(std::u16string_view section) {
  return HasBreak(section) || section.find(u']') != std::u16string_view::npos ||
         HasOuterBlank(section);
}

// "[name]". Appended piece by piece: GCC 12 takes the text + string form for an overlapping copy
// (a false -Wrestrict) in optimised builds.
std::u16string Bracketed(std::u16string_view name) {
  std::u16string header;
  header.reserve(name.size() + 2);
  header += u'[';
  header += name;
  header += u']';
  return header;
}

bool HasEnclosingQuotes(std::u16string_view value) {
  return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
         value.back() == value.front();
}

std::u16string StripQuotes(std::u16string value) {
  if (HasEnclosingQuotes(value)) return value.substr(1, value.size() - 2);
  return value;
}

// The value as it goes after "=". Reading trims the blanks around a value and then removes one
// pair of enclosing quotes; a value that this would change is wrapped in one pair of double
// quotes, which reading removes again, so that every value reads back as written.
std::u16string StoredValue(std::u16string_view value) {
  const bool changedByReading =
      !value.empty() &&
      (IsBlank(value.front()) || IsBlank(value.back()) || HasEnclosingQuotes(value));
  if (!changedByReading) return std::u16string(value);
  std::u16string quoted;
  quoted.reserve(value.size() + 2);
  quoted += u'"';
  quoted += value;
  quoted += u'"';
  return quoted;
}

uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

}  // namespace

IniDocument::IniDocument(std::string bytes) : bytes_(std::move(bytes)) {
  ReadLayout();
  if (!tooLarge_) AddHeaders(0, units_);
}

IniDocument::IniDocument(std::string bytes, std::string_view lineBreak)
    : IniDocument(std::move(bytes)) {
  if (lineBreak.empty()) return;
  lineBreak_ = lineBreak;
  lineBreakGiven_ = true;
}

IniDocument::IniDocument(const IniDocument& before, EditResult&& edit)
    : bytes_(std::move(edit.bytes)) {
  ReadLayout();
  if (before.lineBreakGiven_) {
    // Edits made one after the other in a piece of a file break lines as the file does, whatever
    // the piece's own first line ends with.
    lineBreak_ = before.lineBreak_;
    lineBreakGiven_ = true;
  }
  if (tooLarge_) return;
  // An edit replaces whole lines, or the text of one line from its start: every line outside the
  // splice is what it was. Headers before it stay, those after it move by the change in length,
  // and only the new text is searched.
  const EditSplice& splice = edit.splice;
  const auto& old = before.sections_;
  const auto kept = std::lower_bound(old.begin(), old.end(), splice.begin);
  sections_.reserve(old.size() + 1);
  sections_.assign(old.begin(), kept);
  AddHeaders(splice.begin, splice.begin + splice.length);
  for (auto it = std::lower_bound(kept, old.end(), splice.end); it != old.end(); ++it)
    sections_.push_back(*it - splice.end + splice.begin + splice.length);
}

void IniDocument::ReadLayout() {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
  const size_t n = bytes_.size();
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    width_ = 2;
    bodyBegin_ = 2;
  } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    bodyBegin_ = 3;
  }
  const size_t units = (n - bodyBegin_) / width_;
  if (units >= kNone) {
    tooLarge_ = true;
    return;
  }
  units_ = static_cast<uint32_t>(units);
  lineBreak_ = FirstLineBreak();
}

std::string IniDocument::FirstLineBreak() const {
  const Line first = LineAt(0);
  return first.end > first.contentEnd ? std::string(Raw(first.contentEnd, first.end))
                                      : Encode(u"\r\n");
}

uint32_t IniDocument::NextBracket(uint32_t from, uint32_t end) const {
  if (width_ == 1) {
    const char* body = bytes_.data() + bodyBegin_;
    const void* found = from < end ? std::memchr(body + from, '[', end - from) : nullptr;
    return found ? static_cast<uint32_t>(static_cast<const char*>(found) - body) : end;
  }
  while (from < end && Unit(from) != u'[') ++from;
  return from;
}

void IniDocument::AddHeaders(uint32_t begin, uint32_t end) {
  // A header is a line whose first non-blank unit is "[": a "[" starts one when only blanks stand
  // between it and the start of its line. Other lines are passed over at the speed of memchr.
  for (uint32_t at = NextBracket(begin, end); at < end; at = NextBracket(at + 1, end)) {
    uint32_t lineBegin = at;
    while (lineBegin > 0 && IsBlank(Unit(lineBegin - 1))) --lineBegin;
    if (lineBegin == 0 || IsBreak(Unit(lineBegin - 1))) sections_.push_back(lineBegin);
  }
}

size_t IniDocument::memoryUse() const {
  std::lock_guard<std::mutex> guard(indexMutex_);
  return sizeof *this + bytes_.capacity() + nameKeys_.size() * 48 + lineBreak_.capacity() +
         sections_.capacity() * sizeof(uint32_t) +
         (sectionSlots_.capacity() + keySlots_.capacity()) * sizeof(Slot) +
         keysIndexed_.capacity() / 8;
}

char16_t IniDocument::Unit(uint32_t index) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + ByteOf(index);
  return width_ == 1 ? p[0] : static_cast<char16_t>(p[0] | (p[1] << 8));
}

std::string_view IniDocument::Raw(uint32_t begin, uint32_t end) const {
  return std::string_view(bytes_).substr(ByteOf(begin), static_cast<size_t>(end - begin) * width_);
}

std::u16string IniDocument::Text(Span span) const {
  if (width_ == 1) return DecodeUtf8(Raw(span.begin, span.end));  // widens plain ASCII itself
  std::u16string text;
  text.reserve(span.end - span.begin);
  for (uint32_t i = span.begin; i < span.end; ++i) text.push_back(Unit(i));
  return text;
}

bool IniDocument::Encodable(std::u16string_view text) const { return width_ == 2 || IsUtf16(text); }

std::string IniDocument::Encode(std::u16string_view text) const {
  if (width_ == 1) return EncodeUtf8(text);
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

IniDocument::Line IniDocument::LineAt(uint32_t begin) const {
  uint32_t i = begin;
  if (width_ == 1) {
    const char* p = bytes_.data() + bodyBegin_;
    while (i < units_ && p[i] != '\r' && p[i] != '\n') ++i;
  } else {
    while (i < units_ && !IsBreak(Unit(i))) ++i;
  }
  Line line{begin, i, i};
  if (i < units_) {
    line.end = (Unit(i) == kCr && i + 1 < units_ && Unit(i + 1) == kLf) ? i + 2 : i + 1;
  }
  return line;
}

IniDocument::Span IniDocument::Trimmed(uint32_t begin, uint32_t end) const {
  while (begin < end && IsBlank(Unit(begin))) ++begin;
  while (end > begin && IsBlank(Unit(end - 1))) --end;
  return {begin, end};
}

IniDocument::Kind IniDocument::KindOf(const Line& line) const {
  Span text = Trimmed(line.begin, line.contentEnd);
  if (text.begin == text.end) return Kind::Blank;
  char16_t first = Unit(text.begin);
  if (first == u'[') return Kind::Header;
  if (first == u';') return Kind::Comment;
  for (uint32_t i = text.begin; i < text.end; ++i) {
    if (Unit(i) == u'=') return Kind::Key;
  }
  return Kind::Text;
}

IniDocument::Span IniDocument::HeaderName(const Line& line) const {
  uint32_t open = Trimmed(line.begin, line.contentEnd).begin + 1;
  uint32_t close = open;
  while (close < line.contentEnd && Unit(close) != u']') ++close;
  return Trimmed(open, close);
}

IniDocument::Span IniDocument::KeyName(const Line& line) const { return KeyNameAt(line.begin); }

IniDocument::Span IniDocument::KeyNameAt(uint32_t lineBegin) const {
  uint32_t equals = lineBegin;
  while (Unit(equals) != u'=') ++equals;  // a key line holds one
  return Trimmed(lineBegin, equals);
}

IniDocument::Span IniDocument::ValueText(const Line& line) const {
  uint32_t equals = line.begin;
  while (Unit(equals) != u'=') ++equals;
  return Trimmed(equals + 1, line.contentEnd);
}

uint32_t IniDocument::SectionEnd(uint32_t ordinal) const {
  return ordinal + 1 < sections_.size() ? sections_[ordinal + 1] : units_;
}

bool IniDocument::NameIs(Span name, std::u16string_view folded) const {
  // ASCII folds unit by unit, so an ASCII unit that differs settles it; the first unit beyond
  // ASCII hands the whole name to the full folding.
  for (uint32_t i = 0;; ++i) {
    if (name.begin + i == name.end) return i == folded.size();
    const char16_t c = Unit(name.begin + i);
    if (c >= 0x80) return FoldCase(Text(name)) == folded;
    if (i == folded.size() || FoldAscii(c) != folded[i]) return false;
  }
}

uint32_t IniDocument::FoldedHash(Span span) const {
  // Plain ASCII is folded and hashed as it is read, without a copy.
  uint32_t hash = kHashSeed;
  for (uint32_t i = span.begin; i < span.end; ++i) {
    const char16_t c = Unit(i);
    if (c >= 0x80) return HashFolded(FoldCase(Text(span)));
    hash = HashUnit(hash, FoldAscii(c));
  }
  return hash;
}

void IniDocument::Grow(std::vector<Slot>& slots) {
  std::vector<Slot> old = std::move(slots);
  slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, kNone});
  const size_t mask = slots.size() - 1;
  for (const Slot& s : old) {
    if (s.value == kNone) continue;
    size_t i = s.hash & mask;
    while (slots[i].value != kNone) i = (i + 1) & mask;
    slots[i] = s;
  }
}

bool IniDocument::HasSlot(const std::vector<Slot>& slots, uint32_t hash) {
  if (slots.empty()) return false;
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask; slots[i].value != kNone; i = (i + 1) & mask) {
    if (slots[i].hash == hash) return true;
  }
  return false;
}

uint32_t IniDocument::KeyHash(uint32_t ordinal, uint32_t nameHash) {
  return Mix(nameHash ^ Mix(ordinal + 0x9E3779B9u));
}

uint32_t IniDocument::FindSection(std::u16string_view folded) const {
  if (!sectionsIndexed_) {
    if (!scannedOnce_) {
      // One question, as a command-line tool asks, is answered sooner by comparing the headers in
      // turn than by hashing them all; the second builds the index.
      scannedOnce_ = true;
      for (uint32_t ordinal = 0; ordinal < sections_.size(); ++ordinal) {
        if (NameIs(HeaderName(LineAt(sections_[ordinal])), folded)) return ordinal;
      }
      return kNone;
    }
    IndexSections();
  }
  // A request reads a section key by key, so the section found last is asked for again first.
  if (lastOrdinal_ != kNone && folded == lastFolded_) return lastOrdinal_;
  const uint32_t ordinal = SectionSlot(folded, HashFolded(folded));
  if (ordinal != kNone) {
    lastFolded_.assign(folded);
    lastOrdinal_ = ordinal;
  }
  return ordinal;
}

uint32_t IniDocument::SectionSlot(std::u16string_view folded, uint32_t hash) const {
  if (sectionSlots_.empty()) return kNone;
  const size_t mask = sectionSlots_.size() - 1;
  for (size_t i = hash & mask; sectionSlots_[i].value != kNone; i = (i + 1) & mask) {
    const Slot& s = sectionSlots_[i];
    if (s.hash == hash && NameIs(HeaderName(LineAt(sections_[s.value])), folded)) return s.value;
  }
  return kNone;
}

void IniDocument::IndexSections() const {
  size_t size = 16;  // at most half full, so that it never grows while being filled
  while (size < sections_.size() * 2) size *= 2;
  sectionSlots_.assign(size, Slot{0, kNone});
  for (uint32_t ordinal = 0; ordinal < sections_.size(); ++ordinal)
    AddSection(ordinal, HeaderName(LineAt(sections_[ordinal])));
  sectionsIndexed_ = true;
}

void IniDocument::AddSection(uint32_t ordinal, Span name) const {
  // The folded name is made only when another section's hash is the same.
  uint32_t hash = FoldedHash(name);
  if (HasSlot(sectionSlots_, hash) && SectionSlot(FoldCase(Text(name)), hash) != kNone) return;
  if ((sectionCount_ + 1) * 2 > sectionSlots_.size()) Grow(sectionSlots_);
  const size_t mask = sectionSlots_.size() - 1;
  size_t i = hash & mask;
  while (sectionSlots_[i].value != kNone) i = (i + 1) & mask;
  sectionSlots_[i] = Slot{hash, ordinal};
  ++sectionCount_;
}

uint32_t IniDocument::FindKey(uint32_t ordinal, std::u16string_view folded) const {
  if (keysIndexed_.empty()) keysIndexed_.resize(sections_.size());
  if (!keysIndexed_[ordinal]) IndexKeys(ordinal);
  return KeySlot(ordinal, folded);
}

uint32_t IniDocument::KeySlot(uint32_t ordinal, std::u16string_view folded) const {
  if (keySlots_.empty()) return kNone;
  const uint32_t hash = KeyHash(ordinal, HashFolded(folded));
  const uint32_t begin = sections_[ordinal];
  const uint32_t end = SectionEnd(ordinal);
  const size_t mask = keySlots_.size() - 1;
  for (size_t i = hash & mask; keySlots_[i].value != kNone; i = (i + 1) & mask) {
    const Slot& s = keySlots_[i];
    if (s.hash == hash && s.value > begin && s.value < end && NameIs(KeyNameAt(s.value), folded))
      return s.value;
  }
  return kNone;
}

void IniDocument::IndexKeys(uint32_t ordinal) const {
  keysIndexed_[ordinal] = true;
  const uint32_t end = SectionEnd(ordinal);
  for (uint32_t begin = LineAt(sections_[ordinal]).end; begin < end;) {
    Line line = LineAt(begin);
    if (KindOf(line) == Kind::Key) AddKey(ordinal, line.begin, KeyName(line));
    begin = line.end;
  }
}

void IniDocument::AddKey(uint32_t ordinal, uint32_t lineBegin, Span name) const {
  const uint32_t hash = KeyHash(ordinal, FoldedHash(name));
  if (HasSlot(keySlots_, hash) && KeySlot(ordinal, FoldCase(Text(name))) != kNone)
    return;  // first key wins
  if ((keyCount_ + 1) * 2 > keySlots_.size()) Grow(keySlots_);
  const size_t mask = keySlots_.size() - 1;
  size_t i = hash & mask;
  while (keySlots_[i].value != kNone) i = (i + 1) & mask;
  keySlots_[i] = Slot{hash, lineBegin};
  ++keyCount_;
}

uint32_t IniDocument::FirstSection(std::u16string_view callerName) const {
  const FoldedCallerName folded(callerName);
  std::lock_guard<std::mutex> guard(indexMutex_);
  return FindSection(folded.view());
}

uint32_t IniDocument::FirstKey(uint32_t ordinal, std::u16string_view callerName) const {
  const FoldedCallerName folded(callerName);
  std::lock_guard<std::mutex> guard(indexMutex_);
  return FindKey(ordinal, folded.view());
}

std::vector<size_t> IniDocument::HeaderOffsets() const {
  std::vector<size_t> offsets;
  offsets.reserve(sections_.size());
  for (uint32_t begin : sections_) offsets.push_back(ByteOf(begin));
  return offsets;
}

std::optional<std::u16string> IniDocument::FirstHeaderName() const {
  if (sections_.empty()) return std::nullopt;
  return Text(HeaderName(LineAt(sections_.front())));
}

bool IniDocument::HasSectionKeyed(const std::string& key, NameKey keyOf) const {
  std::lock_guard<std::mutex> guard(indexMutex_);
  if (keyedBy_ != keyOf) {
    std::unordered_set<std::string> keys;
    for (uint32_t begin : sections_) {
      const std::u16string name = Text(HeaderName(LineAt(begin)));
      if (!name.empty()) keys.insert(keyOf(name));
    }
    nameKeys_ = std::move(keys);
    keyedBy_ = keyOf;
  }
  return nameKeys_.count(key) != 0;
}

std::u16string IniDocument::FoldedName(std::u16string_view callerName) {
  return FoldCase(TrimSpaces(callerName));
}

std::optional<std::u16string> IniDocument::Value(std::u16string_view section,
                                                 std::u16string_view key) const {
  // Both names are folded first, so that one hold of the index lock serves both look-ups.
  const FoldedCallerName sectionName(section);
  const FoldedCallerName keyName(key);
  uint32_t line = kNone;
  {
    std::lock_guard<std::mutex> guard(indexMutex_);
    const uint32_t ordinal = FindSection(sectionName.view());
    if (ordinal != kNone) line = FindKey(ordinal, keyName.view());
  }
  if (line == kNone) return std::nullopt;
  return StripQuotes(Text(ValueText(LineAt(line))));
}

std::vector<std::u16string> IniDocument::SectionNames() const {
  std::vector<std::u16string> names;
  names.reserve(sections_.size());
  for (uint32_t begin : sections_) {
    std::u16string name = Text(HeaderName(LineAt(begin)));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

std::optional<std::vector<std::u16string>> IniDocument::SectionLines(
    std::u16string_view section) const {
  uint32_t ordinal = FirstSection(section);
  if (ordinal == kNone) return std::nullopt;
  std::vector<std::u16string> lines;
  const uint32_t end = SectionEnd(ordinal);
  for (uint32_t begin = LineAt(sections_[ordinal]).end; begin < end;) {
    Line line = LineAt(begin);
    Kind kind = KindOf(line);
    if (kind == Kind::Key) {
      lines.push_back(Text(KeyName(line)) + u"=" + Text(ValueText(line)));
    } else if (kind == Kind::Text) {
      lines.push_back(Text(Trimmed(line.begin, line.contentEnd)));
    }
    begin = line.end;
  }
  return lines;
}

bool IniDocument::HasSection(std::u16string_view section) const {
  return FirstSection(section) != kNone;
}

std::optional<std::u16string> IniDocument::SectionName(std::u16string_view section) const {
  const uint32_t ordinal = FirstSection(section);
  if (ordinal == kNone) return std::nullopt;
  return Text(HeaderName(LineAt(sections_[ordinal])));
}

EditResult IniDocument::Splice(uint32_t begin, uint32_t end, std::string_view replacement) const {
  EditResult result(EditStatus::Changed, {},
                    {begin, end, static_cast<uint32_t>(replacement.size() / width_)});
  std::string& out = result.bytes;
  out.reserve(bytes_.size() - (end - begin) * width_ + replacement.size());
  out.append(bytes_, 0, ByteOf(begin));
  out.append(replacement);
  out.append(bytes_, ByteOf(end));
  return result;
}

namespace {

using Edit = std::function<EditResult(const IniDocument&)>;

// The splice of two edits made one after the other, `first` of a document and `second` of what
// `first` made, as one edit of that document: from the earlier start to the later end.
EditSplice Joined(const EditSplice& first, const EditSplice& second) {
  const uint32_t firstEnd = first.begin + first.length;  // in the document `first` made
  const uint32_t begin = std::min(first.begin, second.begin);
  const uint32_t middleEnd = std::max(firstEnd, second.end);
  return {begin, first.end + (middleEnd - firstEnd),
          middleEnd - begin - (second.end - second.begin) + second.length};
}

// Edits made one after the other, each of the document the ones before it made, as one edit of
// `start`: the first that fails is answered, and an edit that changes nothing is left out.
EditResult Chained(const IniDocument& start, const std::vector<Edit>& edits) {
  std::unique_ptr<IniDocument> edited;  // the document of the edits so far
  EditSplice splice;                    // where they went, in the terms of `start`
  for (const Edit& edit : edits) {
    const IniDocument& current = edited ? *edited : start;
    EditResult step = edit(current);
    if (step.status == EditStatus::Unchanged) continue;
    if (step.status != EditStatus::Changed) return step;
    splice = edited ? Joined(splice, step.splice) : step.splice;
    edited = std::make_unique<IniDocument>(current, std::move(step));
    if (edited->tooLarge()) return EditResult(EditStatus::TooLarge, std::string());
  }
  if (!edited) return EditResult();
  return EditResult(EditStatus::Changed, edited->bytes(), splice);
}

// One edit per key=value, each setting it in `section`.
void AddKeyEdits(std::vector<Edit>& edits, std::u16string_view section, KeyValues keys) {
  for (const auto& line : keys) {
    edits.push_back([section, line](const IniDocument& d) {
      return d.WithKey(section, line.first, line.second);
    });
  }
}

}  // namespace

EditResult IniDocument::WithKeys(std::u16string_view section, KeyValues keys) const {
  std::vector<Edit> edits;
  AddKeyEdits(edits, section, keys);
  return Chained(*this, edits);
}

EditResult IniDocument::WithSectionRenamed(std::u16string_view oldName, std::u16string_view newName,
                                           KeyValues keys) const {
  std::vector<Edit> edits{
      [&](const IniDocument& d) { return d.WithSectionRenamed(oldName, newName); }};
  AddKeyEdits(edits, newName, keys);
  return Chained(*this, edits);
}

EditResult IniDocument::WithKey(std::u16string_view section, std::u16string_view key,
                                std::u16string_view value) const {
  if (tooLarge_) return {EditStatus::TooLarge, {}};
  section = TrimSpaces(section);
  key = TrimSpaces(key);
  if (IsRefusedSection(section) || HasBreak(key) || HasBreak(value) ||
      key.find(u'=') != std::u16string_view::npos || StartsLikeHeaderOrComment(key) ||
      HasOuterBlank(key) || !Encodable(section) || !Encodable(key) || !Encodable(value))
    return {EditStatus::Refused, {}};

  const std::u16string stored = StoredValue(value);
  std::u16string keyLine = std::u16string(key) + u"=" + stored;
  uint32_t ordinal = FirstSection(section);
  if (ordinal == kNone) {
    // A file whose last line has no break gets one. A file of no text (a byte-order mark alone,
    // as the stores file is created) is empty: its first section starts on its first line.
    const bool endsWithoutBreak = units_ > 0 && !IsBreak(Unit(units_ - 1));
    std::string added = endsWithoutBreak ? lineBreak_ : std::string();
    added += Encode(Bracketed(section)) + lineBreak_ + Encode(keyLine) + lineBreak_;
    return Splice(units_, units_, added);
  }

  uint32_t existing = FirstKey(ordinal, key);
  if (existing != kNone) {
    Line line = LineAt(existing);
    Span name = KeyName(line);  // the key keeps its spelling in the file
    std::string replacement(Raw(name.begin, name.end));
    replacement += Encode(u"=");
    replacement += Encode(stored);
    if (replacement == Raw(line.begin, line.contentEnd)) return {EditStatus::Unchanged, {}};
    return Splice(line.begin, line.contentEnd, replacement);
  }

  // After the section's last line that is neither comment nor blank, so that comments closing
  // the section stay last.
  Line anchor = LineAt(sections_[ordinal]);
  const uint32_t end = SectionEnd(ordinal);
  for (uint32_t begin = anchor.end; begin < end;) {
    Line line = LineAt(begin);
    Kind kind = KindOf(line);
    if (kind != Kind::Blank && kind != Kind::Comment) anchor = line;
    begin = line.end;
  }
  std::string added = anchor.end == anchor.contentEnd ? lineBreak_ : std::string();
  added += Encode(keyLine) + lineBreak_;
  // A lone CR ending the new line would join an LF after it into one break, swallowing the
  // (blank) line that LF ends.
  if (anchor.end < units_ && Unit(anchor.end) == kLf && lineBreak_ == Encode(u"\r"))
    added += Encode(u"\n");
  return Splice(anchor.end, anchor.end, added);
}

EditResult IniDocument::WithoutSection(std::u16string_view section) const {
  if (tooLarge_) return {EditStatus::TooLarge, {}};
  uint32_t ordinal = FirstSection(section);
  if (ordinal == kNone) return {EditStatus::Unchanged, {}};
  const uint32_t begin = sections_[ordinal];
  const uint32_t end = SectionEnd(ordinal);
  std::string kept;  // the section's comment lines stay where they are
  for (uint32_t at = LineAt(begin).end; at < end;) {
    Line line = LineAt(at);
    if (KindOf(line) == Kind::Comment) kept += Raw(line.begin, line.end);
    at = line.end;
  }
  return Splice(begin, end, kept);
}

EditResult IniDocument::WithSectionRenamed(std::u16string_view oldName,
                                           std::u16string_view newName) const {
  if (tooLarge_) return {EditStatus::TooLarge, {}};
  newName = TrimSpaces(newName);
  if (IsRefusedSection(newName) || !Encodable(newName)) return {EditStatus::Refused, {}};
  uint32_t ordinal = FirstSection(oldName);
  if (ordinal == kNone) return {EditStatus::SectionMissing, {}};
  uint32_t holder = FirstSection(newName);
  if (holder != kNone && holder != ordinal) return {EditStatus::NameTaken, {}};
  Line header = LineAt(sections_[ordinal]);
  std::string replacement = Encode(Bracketed(newName));
  if (replacement == Raw(header.begin, header.contentEnd)) return {EditStatus::Unchanged, {}};
  return Splice(header.begin, header.contentEnd, replacement);
}

}  // namespace zol::ini
