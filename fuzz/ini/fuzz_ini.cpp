// Any bytes parse without harm; an edit changes no byte outside the line it writes, and whatever
// it writes reads back as written under the names written (names that would not are refused).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ini/ini_document.h"
#include "support/utf8.h"
#include "fuzz_require.h"

namespace {

using zol::ini::EditStatus;
using zol::ini::IniDocument;
using zol::support::DecodeUtf8;

// The code units of a file's body: bytes of an 8-bit file, 16-bit units of a UTF-16 one.
std::u16string UnitsOf(const IniDocument& d) {
  const std::string& b = d.bytes();
  std::u16string units;
  if (d.isUtf16()) {
    for (size_t i = 2; i + 1 < b.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                            (static_cast<unsigned char>(b[i + 1]) << 8)));
  } else {
    for (char c : b) units.push_back(static_cast<unsigned char>(c));
  }
  return units;
}

size_t LineBreaks(std::u16string_view units) {
  size_t count = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\n' ||
        (units[i] == u'\r' && !(i + 1 < units.size() && units[i + 1] == u'\n')))
      ++count;
  }
  return count;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

std::u16string_view Trim(std::u16string_view t, bool blanks) {
  auto edge = [&](char16_t c) { return blanks ? IsBlank(c) : c == u' '; };
  while (!t.empty() && edge(t.front())) t.remove_prefix(1);
  while (!t.empty() && edge(t.back())) t.remove_suffix(1);
  return t;
}

// The document made from an edit reads as the edited bytes parsed afresh.
void CheckEditedDocument(const IniDocument& before, zol::ini::EditResult result) {
  if (result.status != EditStatus::Changed) return;
  const IniDocument parsed(result.bytes);
  const IniDocument edited(before, std::move(result));
  const auto names = parsed.SectionNames();
  Require(edited.SectionNames() == names);
  for (size_t i = 0; i < names.size() && i < 16; ++i)
    Require(edited.SectionLines(names[i]) == parsed.SectionLines(names[i]));
  Require(edited.WithKey(u"new", u"k", u"v").bytes == parsed.WithKey(u"new", u"k", u"v").bytes);
}

void CheckKeyWrite(const IniDocument& before, const std::u16string& section,
                   const std::u16string& key, const std::u16string& value) {
  auto result = before.WithKey(section, key, value);
  if (result.status != EditStatus::Changed) return;
  CheckEditedDocument(before, result);
  IniDocument after(result.bytes);
  Require(after.isUtf16() == before.isUtf16());
  // Only the written line differs: what is left of the old body around the change is one line's
  // text at most, and the new text adds at most a header, the key line and a break before them.
  std::u16string a = UnitsOf(before), b = UnitsOf(after);
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  std::u16string_view oldMiddle = std::u16string_view(a).substr(prefix, a.size() - prefix - suffix);
  Require(oldMiddle.find_first_of(u"\r\n") == std::u16string_view::npos);
  size_t added = LineBreaks(b) - LineBreaks(a);
  Require(LineBreaks(b) >= LineBreaks(a) && added <= 3);
  // Every other section lists the same lines.
  auto names = before.SectionNames();
  for (size_t i = 0; i < names.size() && i < 16; ++i) {
    if (after.SectionLines(names[i]) == before.SectionLines(names[i])) continue;
    Require(after.SectionLines(names[i]) == after.SectionLines(section));  // it is the written one
  }
  // Every write that is made reads back as written, under the names written.
  Require(after.Value(section, key) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::u16string section = DecodeUtf8(input.ConsumeRandomLengthString(24));
  const std::u16string key = DecodeUtf8(input.ConsumeRandomLengthString(24));
  const std::u16string value = DecodeUtf8(input.ConsumeRandomLengthString(48));
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const IniDocument document(bytes);
  // The first look-up of a document scans the headers; later ones use the index.
  const auto firstAnswer = document.Value(section, key);

  auto names = document.SectionNames();
  for (size_t i = 0; i < names.size() && i < 8; ++i) {
    Require(document.HasSection(names[i]));
    document.SectionLines(names[i]);
  }
  Require(document.Value(section, key) == firstAnswer);
  CheckKeyWrite(document, section, key, value);

  auto removed = document.WithoutSection(section);
  CheckEditedDocument(document, removed);
  if (removed.status == EditStatus::Changed)
    Require(IniDocument(removed.bytes).SectionNames().size() <= names.size());
  auto renamed = document.WithSectionRenamed(section, key);
  CheckEditedDocument(document, renamed);
  if (renamed.status == EditStatus::Changed) {
    IniDocument after(renamed.bytes);
    // Only a header with an empty name goes unlisted.
    size_t listed = names.size() + !Trim(key, true).empty() - !Trim(section, false).empty();
    Require(after.SectionNames().size() == listed);
    Require(after.HasSection(key));
  }
  return 0;
}
