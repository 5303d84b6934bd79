#include "params/to_xml_stream.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using View = std::u16string_view;
constexpr size_t kNone = View::npos;

constexpr View kNameEnd = u" >\t\n\r";
constexpr View kAttributeStart = u" \t>";
constexpr View kTextPadding = u" \t";
constexpr View kBlanks = u" \n\r\t";
constexpr View kQuotes = u"\"'";

View Trim(View text, View set) {
  const size_t first = text.find_first_not_of(set);
  if (first == kNone) return {};
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

// Position of the first closing tag "</name>" at or after `from`, or kNone. Every occurrence ends
// at a '>' and the tag holds no other '>' (a name never contains one), so each '>' is checked as a
// candidate end by comparing backwards; that comparison fails at the latest on the previous '>'.
// Every unit is thus compared at most once and the search stays linear for any name and text,
// where a plain substring search could take time proportional to name length times text length.
size_t FindClosingTag(View text, size_t from, View name) {
  std::u16string tag(u"</");
  tag.append(name).push_back(u'>');
  for (size_t end = text.find(u'>', from); end != kNone; end = text.find(u'>', end + 1)) {
    if (end + 1 - from < tag.size()) continue;
    const size_t start = end + 1 - tag.size();
    size_t matched = 1;  // the '>' itself
    while (matched < tag.size() && text[end - matched] == tag[tag.size() - 1 - matched]) ++matched;
    if (matched == tag.size()) return start;
  }
  return kNone;
}

// Reads attribute text token by token. A token skips a set of units, runs up to the first unit of
// a delimiter set (or the end) and consumes that delimiter.
class AttributeTokens {
 public:
  explicit AttributeTokens(View text) : text_(text) {}

  // False when nothing is left after skipping.
  bool Next(View skip, View delimiters, View& token) {
    const size_t start = text_.find_first_not_of(skip, cursor_);
    if (start == kNone) {
      cursor_ = text_.size();
      return false;
    }
    const size_t end = std::min(text_.find_first_of(delimiters, start), text_.size());
    token = text_.substr(start, end - start);
    cursor_ = std::min(end + 1, text_.size());
    return true;
  }

  // Everything up to the next `quote` (consumed), without skipping; the rest if there is none.
  View UpTo(char16_t quote) {
    const size_t end = std::min(text_.find(quote, cursor_), text_.size());
    const View piece = text_.substr(cursor_, end - cursor_);
    cursor_ = std::min(end + 1, text_.size());
    return piece;
  }

 private:
  View text_;
  size_t cursor_ = 0;
};

// A value token that opens a quote it does not close (such as `"one` out of `"one two"`) was cut
// at a blank; the rest up to the closing quote belongs to it, joined by a single space.
std::u16string ReadValue(AttributeTokens& tokens, View token) {
  std::u16string value(token);
  const char16_t first = token.empty() ? u'\0' : token.front();
  if ((first == u'"' || first == u'\'') && (token.size() == 1 || token.back() != first)) {
    value.push_back(u' ');
    value.append(tokens.UpTo(first));
  }
  return std::u16string(Trim(Trim(value, kBlanks), kQuotes));
}

void ReadAttributes(View text, ToXMLStream::AttributeTable& table) {
  AttributeTokens tokens(text);
  View name;
  while (tokens.Next(u" \t", u"=\r\n", name)) {
    View token;
    const std::u16string value =
        tokens.Next(u" =\t\n\r", u" \t\n\r", token) ? ReadValue(tokens, token) : std::u16string();
    table.insert_or_assign(ToXMLStream::String(Trim(name, kBlanks)), ToXMLStream::String(value));
  }
}

View ViewOf(const char16_t* text) { return text == nullptr ? View() : View(text); }

char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

}  // namespace

bool ToXMLStream::AttributeNameLess::operator()(const String& a, const String& b) const noexcept {
  const View left = a.view();
  const View right = b.view();
  return std::lexicographical_compare(
      left.begin(), left.end(), right.begin(), right.end(),
      [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); });
}

ToXMLStream::ToXMLStream() : cursor_(elements_.end()) {}

ToXMLStream::ToXMLStream(std::u16string_view text) : ToXMLStream() { SetText(text); }

ToXMLStream::ToXMLStream(const char16_t* text) : ToXMLStream(ViewOf(text)) {}

ToXMLStream::~ToXMLStream() = default;

bool ToXMLStream::Parse(std::u16string_view text) {
  if (text.empty()) return true;
  const size_t firstOpen = text.find(u'<');
  const size_t firstClose = text.find(u'>');
  if (firstOpen == kNone || firstClose == kNone || firstClose < firstOpen) return false;

  size_t position = 0;
  for (;;) {
    const size_t open = text.find(u'<', position);
    if (open == kNone) break;
    const size_t tagStart = open + 1;
    // The tag ends at the first '>' after its '<'. A stray '>' between elements is skipped like
    // any other text there instead of being taken as the end of the next tag.
    const size_t tagEnd = text.find(u'>', tagStart);
    if (tagEnd == kNone) break;
    // Both searches stop at tagEnd at the latest, since '>' is in both sets.
    const size_t nameEnd = text.find_first_of(kNameEnd, tagStart);
    const size_t attributeStart = text.find_first_of(kAttributeStart, tagStart);
    const View name = text.substr(tagStart, nameEnd - tagStart);
    const size_t closing = FindClosingTag(text, tagEnd + 1, name);
    if (closing == kNone) break;
    Add(name, Trim(text.substr(tagEnd + 1, closing - tagEnd - 1), kTextPadding),
        text.substr(attributeStart, tagEnd - attributeStart));
    position = closing + name.size() + 3;
  }
  return true;
}

bool ToXMLStream::SetText(std::u16string_view text) {
  // The old table goes only after reading, so that a text taken from it stays valid meanwhile.
  const ElementTable previous = std::exchange(elements_, ElementTable());
  const bool result = Parse(text);
  cursor_ = elements_.begin();
  return result;
}

bool ToXMLStream::SetText(const char16_t* text) { return SetText(ViewOf(text)); }

bool ToXMLStream::Parse(const char16_t* text) { return Parse(ViewOf(text)); }

void ToXMLStream::Clear() noexcept {
  elements_.clear();
  cursor_ = elements_.end();
}

bool ToXMLStream::Has(std::u16string_view name) const {
  return elements_.find(name) != elements_.end();
}

ToXMLStream::String ToXMLStream::Get(std::u16string_view name) const {
  const auto found = elements_.find(name);
  return found == elements_.end() ? String() : found->second.text;
}

ToXMLStream::String ToXMLStream::NextName() {
  if (cursor_ == elements_.end()) return String();
  return (cursor_++)->first;
}

bool ToXMLStream::Add(std::u16string_view name, std::u16string_view text,
                      std::u16string_view attributeText) {
  if (Has(name)) return true;
  Entry entry{String(text), nullptr};
  if (!attributeText.empty()) {
    entry.attributes = std::make_unique<AttributeTable>();
    ReadAttributes(attributeText, *entry.attributes);
  }
  elements_.emplace(String(name), std::move(entry));
  return true;
}

ToXMLStream::String ToXMLStream::ToString() const {
  std::u16string out;
  for (const auto& [name, entry] : elements_) {
    out.append(u"<").append(name.view());
    if (entry.attributes) {
      out.push_back(u' ');
      bool first = true;
      for (const auto& [attribute, value] : *entry.attributes) {
        if (!first) out.push_back(u' ');
        first = false;
        out.append(attribute.view()).append(u"=\"").append(value.view()).push_back(u'"');
      }
    }
    out.append(u">").append(entry.text.view()).append(u"</").append(name.view()).push_back(u'>');
  }
  return String(std::u16string_view(out));
}

void ToXMLStream::AppendElement(std::u16string& out, std::u16string_view name,
                                std::u16string_view text) {
  out.append(u"<").append(name).append(u">").append(text).append(u"</").append(name).push_back(
      u'>');
}
