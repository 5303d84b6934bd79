/*
 * Parses registry export text into a sorted map of keys and answers lookups in it. The bytes are
 * decoded to UTF-16 and split into line views, which RegistryParser walks with one shared
 * position; a key line selects the current key and value lines fill it. Parser and lookup build
 * map keys with the same folding and path rules, so a change to these must serve both. Value data
 * is held as raw little-endian bytes whatever its type.
 */
#include "registry/registry_file.h"

#include <optional>
#include <vector>

#include "support/case_fold.h"
#include "support/utf8.h"

namespace zol::registry {

using support::FoldCase;

namespace {

using support::DecodeUtf8;  // undecodable bytes become U+FFFD, embedded zero bytes stay

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         FoldCase(text.substr(0, prefix.size())) == FoldCase(prefix);
}

// The encoding is chosen by the byte-order mark alone, not by the header line: FF FE means
// UTF-16LE, anything else is decoded as UTF-8.
std::u16string DecodeFile(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    bytes.remove_prefix(2);
    std::u16string text(bytes.size() / 2, u'\0');  // an odd last byte is dropped
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return text;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return DecodeUtf8(bytes);
}

// The lines are views into `text`, which must outlive them. CR, LF and CR LF each end one line,
// and a line end at the very end of the text adds no empty line after it.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// 1 to `maxDigits` hex digits, nothing else.
std::optional<uint32_t> ParseHexNumber(std::u16string_view text, size_t maxDigits) {
  // The digit limit also guards the shift below: the callers pass at most 8, which just fills 32
  // bits. "1F" gives 1 * 16 + 15 = 31.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  uint32_t value = 0;
  for (char16_t c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

void AppendUtf16Le(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
}

// `ignored` is only ever set to true here, so the caller must clear it first. It tells a known but
// unsupported root, whose keys are skipped, from an unknown name, which makes the file malformed.
std::optional<RegistryRoot> ParseRoot(std::u16string_view name, bool& ignored) {
  struct Name {
    std::u16string_view longName, shortName;
    RegistryRoot root;
  };
  static constexpr Name kRoots[] = {
      {u"HKEY_LOCAL_MACHINE", u"HKLM", RegistryRoot::LocalMachine},
      {u"HKEY_CURRENT_USER", u"HKCU", RegistryRoot::CurrentUser},
      {u"HKEY_CLASSES_ROOT", u"HKCR", RegistryRoot::ClassesRoot},
      {u"HKEY_USERS", u"HKU", RegistryRoot::Users},
  };
  std::u16string folded = FoldCase(name);
  for (const Name& root : kRoots) {
    if (folded == FoldCase(root.longName) || folded == FoldCase(root.shortName)) return root.root;
  }
  static constexpr std::u16string_view kSkipped[] = {u"HKEY_CURRENT_CONFIG", u"HKCC",
                                                     u"HKEY_PERFORMANCE_DATA", u"HKEY_DYN_DATA"};
  for (std::u16string_view skipped : kSkipped) {
    if (folded == FoldCase(skipped)) ignored = true;
  }
  return std::nullopt;
}

// One character for the root, then a backslash and the folded path. All keys below a key therefore
// share its text plus a backslash as prefix, which FindKey and RemoveTree rely on.
std::u16string MapKey(RegistryRoot root, std::u16string_view path) {
  std::u16string key(1, static_cast<char16_t>(u'0' + static_cast<int>(root)));
  if (!path.empty()) {
    key += u'\\';
    key += FoldCase(path);
  }
  return key;
}

// A key path is components separated by single backslashes; one trailing backslash is dropped.
std::optional<std::u16string_view> NormalisePath(std::u16string_view path) {
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return path;
  if (path.front() == u'\\' || path.find(u"\\\\") != std::u16string_view::npos) return std::nullopt;
  return path;
}

}  // namespace

std::u16string RegistryValueText(const RegistryValue& value) {
  std::u16string text;
  // Testing i + 1 keeps the read of the second byte in range and drops an odd last byte.
  for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(value.data[i]) |
                                          (static_cast<unsigned char>(value.data[i + 1]) << 8));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

const RegistryValue* RegistryKeyData::FindValue(std::u16string_view name) const {
  auto found = values.find(FoldCase(name));
  return found == values.end() ? nullptr : &found->second;
}

// The pointer leads either into keys_, and then lives no longer than this object, or to the static
// empty key, which stands for keys that exist without an entry of their own.
const RegistryKeyData* RegistryContents::FindKey(RegistryRoot root,
                                                 std::u16string_view path) const {
  static const RegistryKeyData kNoValues;
  std::optional<std::u16string_view> normal = NormalisePath(path);
  if (!normal) return nullptr;
  std::u16string key = MapKey(root, *normal);
  auto found = keys_.find(key);
  if (found != keys_.end()) return &found->second;
  if (normal->empty()) return &kNoValues;
  // An ancestor of a listed key: the first entry after "<key>\" starts with it.
  key += u'\\';
  // If only "A\B\C" is listed, a search for "A\B" lands on that entry, whose prefix matches, and
  // answers the empty key. With the backslash in the prefix, an entry "A\BC" does not match.
  auto descendant = keys_.lower_bound(key);
  if (descendant != keys_.end() && descendant->first.compare(0, key.size(), key) == 0)
    return &kNoValues;
  return nullptr;
}

// Walks the lines once; the first malformed line ends the walk with an empty result.
class RegistryParser {
 public:
  // Only views are kept, so the decoded text must stay alive until Parse has returned.
  explicit RegistryParser(std::vector<std::u16string_view> lines) : lines_(std::move(lines)) {}

  RegistryContents Parse() {
    if (!ParseHeader()) return {};
    for (; next_ < lines_.size();) {
      // The position moves on before the line is parsed, so that ParseHexBytes can take
      // continuation lines from next_ and this loop resumes after them.
      std::u16string_view line = TrimBlanks(lines_[next_++]);
      if (line.empty() || line.front() == u';') continue;
      bool ok = line.front() == u'[' ? ParseKeyLine(line) : ParseValueLine(line);
      if (!ok) return {};
    }
    // The result is moved out, so a parser serves for one call.
    return std::move(contents_);
  }

 private:
  // Blank lines may precede the header, comments may not. The comparison is exact, including case.
  bool ParseHeader() {
    while (next_ < lines_.size() && TrimBlanks(lines_[next_]).empty()) ++next_;
    if (next_ == lines_.size()) return false;
    std::u16string_view header = TrimBlanks(lines_[next_++]);
    if (header == u"Windows Registry Editor Version 5.00") {
      unicodeData_ = true;
      return true;
    }
    return header == u"REGEDIT4";
  }

  bool ParseKeyLine(std::u16string_view line) {
    // A line holding only "[" fails here, so at least two characters remain and the size - 2 below
    // cannot wrap around.
    if (line.back() != u']') return false;
    std::u16string_view name = line.substr(1, line.size() - 2);
    bool remove = !name.empty() && name.front() == u'-';
    if (remove) name.remove_prefix(1);
    size_t slash = name.find(u'\\');
    std::u16string_view rootName = name.substr(0, slash);
    std::u16string_view path =
        slash == std::u16string_view::npos ? std::u16string_view() : name.substr(slash + 1);
    bool ignored = false;
    std::optional<RegistryRoot> root = ParseRoot(rootName, ignored);
    std::optional<std::u16string_view> normal = NormalisePath(path);
    // Cleared before any return, so that values after a skipped or removed key are not added to
    // the key before it.
    current_ = nullptr;
    sawKey_ = true;
    // Tested ahead of the path, so a badly formed path under a skipped root does not spoil the
    // file.
    if (!root) return ignored;
    if (!normal) return false;
    if (remove) {
      RemoveTree(*root, *normal);
      return true;
    }
    current_ = &AddKey(*root, *normal);
    return true;
  }

  RegistryKeyData& AddKey(RegistryRoot root, std::u16string_view path) {
    // Creates the key or finds the one listed earlier, so repeated sections merge. Map entries do
    // not move, which keeps current_ valid while further keys are added.
    return contents_.keys_[MapKey(root, path)];
  }

  // The key and every key below it: "<key>\\..." sorts from "<key>\\" up to "<key>]".
  void RemoveTree(RegistryRoot root, std::u16string_view path) {
    std::u16string key = MapKey(root, path);
    auto& keys = contents_.keys_;
    keys.erase(key);
    // "]" is the character right after the backslash, so the range holds exactly the keys with
    // that prefix. Removing "a" spares its siblings: "a b" sorts before the range and "a_b" after
    // it.
    keys.erase(keys.lower_bound(key + u'\\'), keys.lower_bound(key + u']'));
  }

  // A quoted text with \\ and \" as escapes, starting at text[0] == '"'. Moves `text` past it.
  static std::optional<std::u16string> TakeQuoted(std::u16string_view& text) {
    std::u16string out;
    for (size_t i = 1; i < text.size(); ++i) {
      char16_t c = text[i];
      if (c == u'"') {
        text.remove_prefix(i + 1);
        return out;
      }
      // A backslash before any other character is kept as it stands. The escaped character is
      // taken here, after the test for the closing quote, so \" does not end the text.
      if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"'))
        c = text[++i];
      out += c;
    }
    // No closing quote was found; `text` is left unmoved.
    return std::nullopt;
  }

  bool ParseValueLine(std::u16string_view line) {
    RegistryValue value;
    if (line.front() == u'@') {
      line.remove_prefix(1);
    } else if (line.front() == u'"') {
      std::optional<std::u16string> name = TakeQuoted(line);
      if (!name) return false;
      value.name = std::move(*name);
    } else {
      return false;
    }
    line = TrimBlanks(line);
    if (line.empty() || line.front() != u'=') return false;
    line = TrimBlanks(line.substr(1));
    bool remove = line == u"-";
    // The data is parsed even when the value will be dropped: it may run over several lines, and
    // those left unread would be taken for value lines and fail the file. It also means that
    // malformed data under a skipped root still counts.
    if (!remove && !ParseData(line, value)) return false;
    if (!sawKey_) return false;
    if (!current_) return true;  // under a skipped root or a removed key
    std::u16string folded = FoldCase(value.name);
    if (remove) {
      current_->values.erase(folded);
    } else {
      // A later value of the same folded name replaces the earlier one, including the spelling of
      // its name.
      current_->values.insert_or_assign(std::move(folded), std::move(value));
    }
    return true;
  }

  bool ParseData(std::u16string_view data, RegistryValue& value) {
    if (!data.empty() && data.front() == u'"') {
      std::optional<std::u16string> text = TakeQuoted(data);
      if (!text || !TrimBlanks(data).empty()) return false;
      value.type = kRegSz;
      AppendUtf16Le(value.data, *text);
      // The length is given because a view made from the bare literal would stop at the zero and
      // be empty. The text "ab" is stored as 61 00 62 00 00 00.
      AppendUtf16Le(value.data, std::u16string_view(u"\0", 1));
      return true;
    }
    if (StartsWithNoCase(data, u"dword:")) {
      std::optional<uint32_t> number = ParseHexNumber(data.substr(6), 8);
      if (!number) return false;
      value.type = kRegDword;
      // Lowest byte first: dword:0000001f is stored as 1F 00 00 00.
      for (int shift = 0; shift < 32; shift += 8)
        value.data.push_back(static_cast<char>((*number >> shift) & 0xFF));
      return true;
    }
    if (!StartsWithNoCase(data, u"hex")) return false;
    data.remove_prefix(3);
    // Plain "hex:" means binary; a number in parentheses, itself hexadecimal, overrides it, so
    // "hex(2):" gives type 2.
    value.type = kRegBinary;
    if (!data.empty() && data.front() == u'(') {
      size_t close = data.find(u')');
      if (close == std::u16string_view::npos) return false;
      std::optional<uint32_t> type = ParseHexNumber(data.substr(1, close - 1), 8);
      if (!type) return false;
      value.type = *type;
      data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != u':') return false;
    std::string bytes;
    if (!ParseHexBytes(data.substr(1), bytes)) return false;
    value.data = StoreHexData(value.type, std::move(bytes));
    return true;
  }

  // Comma-separated hex bytes; a line ending in a backslash continues on the next line.
  bool ParseHexBytes(std::u16string_view text, std::string& out) {
    for (;;) {
      text = TrimBlanks(text);
      // After "25,00,\" the two bytes are taken and the lone backslash remains, which fetches the
      // next line. A backslash directly after a digit is not recognised and fails as a number.
      if (text == u"\\") {
        if (next_ == lines_.size()) return false;
        text = lines_[next_++];
        continue;
      }
      // Reached for "hex:" without data, which gives an empty value, and for a blank continuation
      // line, which ends the list.
      if (text.empty()) return true;
      size_t comma = text.find(u',');
      std::optional<uint32_t> byte = ParseHexNumber(TrimBlanks(text.substr(0, comma)), 2);
      if (!byte) return false;
      out.push_back(static_cast<char>(*byte));
      if (comma == std::u16string_view::npos) return true;
      text.remove_prefix(comma + 1);
      if (TrimBlanks(text).empty()) return true;  // a trailing comma ends the list
    }
  }

  // In the 8-bit format the string types carry 8-bit text; they are kept in the wide form.
  std::string StoreHexData(uint32_t type, std::string bytes) const {
    bool stringType = type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
    // Under the REGEDIT4 header, hex(2):41,00 becomes 41 00 00 00; binary and other types keep
    // their bytes unchanged.
    if (unicodeData_ || !stringType) return bytes;
    std::string wide;
    AppendUtf16Le(wide, DecodeUtf8(bytes));
    return wide;
  }

  std::vector<std::u16string_view> lines_;
  size_t next_ = 0;
  // Set by the header, not by the encoding of the file; decides whether hex data of string types
  // needs widening.
  bool unicodeData_ = false;
  bool sawKey_ = false;
  // The key receiving values, pointing into contents_; null under a skipped root or a removed key,
  // where sawKey_ tells this from having met no key line yet.
  RegistryKeyData* current_ = nullptr;
  RegistryContents contents_;
};

RegistryContents ParseRegistryExport(std::string_view fileBytes) {
  if (fileBytes.size() > kMaxRegistryFileBytes) return {};
  // This local owns the text that all line views point into; the parsed contents hold their own
  // copies and can outlive it.
  std::u16string text = DecodeFile(fileBytes);
  return RegistryParser(SplitLines(text)).Parse();
}

}  // namespace zol::registry
