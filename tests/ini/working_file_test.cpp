// A file held in sections against the whole document: the same edits, one after the other, give
// the same statuses, the same bytes and the same answers to every read.

#include "ini/working_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ini/ini_document.h"
#include "ini_test_util.h"

namespace zol::ini {
namespace {

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

// Bytes for a failure message: printable ASCII as it is, every other byte as \xHH.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

std::string Escaped(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

// UTF-8 of text that the generator below makes: the Basic Multilingual Plane without surrogates.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A deterministic source of choices: the engine's output is the same on every standard library.
class Choices {
 public:
  explicit Choices(uint32_t seed) : engine_(seed) {}
  size_t Below(size_t n) { return engine_() % n; }
  bool OneIn(size_t n) { return Below(n) == 0; }
  template <class T, size_t N>
  const T& Of(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::mt19937 engine_;
};

// Names of the files: case variants of one another, a non-ASCII pair that folds together, blanks
// inside, an empty one.
const std::u16string kFileSections[] = {u"a",      u"A",      u"b",   u"sec", u"Sec",
                                        u"\u00DC", u"\u00FC", u"x y", u""};
// What edits and probes name: the above, spaced, and names no file holds.
const std::u16string kNames[] = {u"a",   u"A",      u" a ",    u"b",      u"B", u"sec",
                                 u"SEC", u"\u00FC", u"\u00DC", u"x y",    u"",  u"new",
                                 u"New", u" ",      u"\ta",    u"missing"};
// Names an edit must refuse as a section (some only in an 8-bit file).
const std::u16string kRefusedSections[] = {u"a]",  u"a\nb", u"b\r",
                                           u"a\t", u"\va",  std::u16string(1, char16_t{0xD800})};
const std::u16string kKeys[] = {u"k", u"K", u" k ", u"x", u"y", u"long key", u"\u00E9", u""};
const std::u16string kRefusedKeys[] = {
    u"k=1", u"[k", u" [k", u";k", u"k\n", u"\tk", std::u16string(1, char16_t{0xDC00})};
const std::u16string kValues[] = {u"1",          u"2",   u"",    u" spaced ",
                                  u"\"quoted\"", u"v=w", u"[x]", u"\u20AC"};
const std::u16string kRefusedValues[] = {u"a\nb", u"a\rb"};

enum class Breaks { CrLf, Lf, Cr, Mixed };

// A random file: 8-bit (with or without the UTF-8 byte-order mark) or UTF-16LE (with, now and
// then, an odd last byte); its lines headers, keys, comments, blank and plain lines, keys before
// the first header, the last line with or without a break.
std::string RandomFile(Choices& choose) {
  const bool utf16 = choose.OneIn(3);
  const Breaks breaks = static_cast<Breaks>(choose.Below(4));
  const std::u16string kBreaks[] = {u"\r\n", u"\n", u"\r"};
  const size_t lines = choose.OneIn(8) ? 0 : choose.Below(14);
  std::u16string text;
  for (size_t i = 0; i < lines; ++i) {
    std::u16string line;
    switch (choose.Below(9)) {
      case 0:
      case 1: {
        const std::u16string& name = choose.Of(kFileSections);
        const char16_t* const shapes[] = {u"[%]", u"  [ % ]", u"[%] ; after", u"[%"};
        std::u16string shape = choose.Of(shapes);
        line = shape.replace(shape.find(u'%'), 1, name);
        break;
      }
      case 2:
      case 3:
      case 4:
        line = choose.Of(kKeys) + (choose.OneIn(3) ? u" = " : u"=") + choose.Of(kValues);
        break;
      case 5:
        line = choose.OneIn(2) ? u"; comment" : u"  ;[a] commented header";
        break;
      case 6:
        line = choose.OneIn(2) ? u"" : u" \t ";
        break;
      case 7:
        line = u"plain text";
        break;
      case 8:
        line = u"#k=hash";
        break;
    }
    text += line;
    const bool last = i + 1 == lines;
    if (!last || !choose.OneIn(3)) {
      text += breaks == Breaks::Mixed ? choose.Of(kBreaks) : kBreaks[static_cast<size_t>(breaks)];
    }
  }
  if (utf16) {
    std::string bytes = test::Utf16(text);
    if (choose.OneIn(3)) bytes += '\x41';
    return bytes;
  }
  std::string bytes = choose.OneIn(3) ? "\xEF\xBB\xBF" : "";
  bytes += Utf8(text);
  if (choose.OneIn(6)) bytes += "\xFF";  // not UTF-8: reads as U+FFFD, written back unchanged
  return bytes;
}

// One edit, as both sides make it, and how to tell it in a message.
struct Edit {
  enum class Kind { Key, Keys, Delete, Rename } kind;
  std::u16string section, newName;
  std::vector<std::pair<std::u16string, std::u16string>> keys;

  std::string Describe() const {
    const char* const names[] = {"WithKey", "WithKeys", "WithoutSection", "WithSectionRenamed"};
    std::string out = names[static_cast<int>(kind)];
    out += "(\"" + Escaped(section) + "\"";
    if (kind == Kind::Rename) out += ", \"" + Escaped(newName) + "\"";
    for (const auto& [key, value] : keys) out += ", " + Escaped(key) + "=" + Escaped(value);
    return out + ")";
  }

  std::vector<std::pair<std::u16string_view, std::u16string_view>> Views() const {
    std::vector<std::pair<std::u16string_view, std::u16string_view>> views;
    for (const auto& [key, value] : keys) views.emplace_back(key, value);
    return views;
  }

  EditResult On(const IniDocument& d) const {
    const auto views = Views();
    switch (kind) {
      case Kind::Key:
        return d.WithKey(section, keys[0].first, keys[0].second);
      case Kind::Keys:
        return d.WithKeys(section, views);
      case Kind::Delete:
        return d.WithoutSection(section);
      case Kind::Rename:
        return d.WithSectionRenamed(section, newName, views);
    }
    return {};
  }

  EditStatus On(WorkingFile& w) const {
    const auto views = Views();
    switch (kind) {
      case Kind::Key:
        return w.WithKey(section, keys[0].first, keys[0].second);
      case Kind::Keys:
        return w.WithKeys(section, views);
      case Kind::Delete:
        return w.WithoutSection(section);
      case Kind::Rename:
        return w.WithSectionRenamed(section, newName, views);
    }
    return EditStatus::Unchanged;
  }
};

std::u16string RandomSection(Choices& choose) {
  return choose.OneIn(8) ? choose.Of(kRefusedSections) : choose.Of(kNames);
}

std::pair<std::u16string, std::u16string> RandomKey(Choices& choose) {
  const std::u16string key = choose.OneIn(10) ? choose.Of(kRefusedKeys) : choose.Of(kKeys);
  const std::u16string value = choose.OneIn(12) ? choose.Of(kRefusedValues) : choose.Of(kValues);
  return {key, value};
}

Edit RandomEdit(Choices& choose) {
  Edit edit{static_cast<Edit::Kind>(choose.Below(4)), RandomSection(choose), {}, {}};
  size_t keys = 0;
  switch (edit.kind) {
    case Edit::Kind::Key:
      keys = 1;
      break;
    case Edit::Kind::Keys:
      keys = 1 + choose.Below(3);
      break;
    case Edit::Kind::Delete:
      break;
    case Edit::Kind::Rename:
      edit.newName = RandomSection(choose);
      keys = choose.Below(3);
      break;
  }
  for (size_t i = 0; i < keys; ++i) edit.keys.push_back(RandomKey(choose));
  return edit;
}

template <class T>
std::string Shown(const std::optional<T>& answer) {
  if (!answer) return "nothing";
  std::ostringstream out;
  if constexpr (std::is_same_v<T, std::u16string>) {
    out << '"' << Escaped(*answer) << '"';
  } else {
    for (const std::u16string& line : *answer) out << '"' << Escaped(line) << "\" ";
  }
  return out.str();
}

// The first read on which the two differ, told for a message; empty when they agree on all.
std::string FirstDifference(const IniDocument& whole, const WorkingFile& working) {
  if (whole.SectionNames() != working.SectionNames()) return "SectionNames";
  for (const std::u16string& section : kNames) {
    const std::string where = "(\"" + Escaped(section) + "\")";
    if (whole.HasSection(section) != working.HasSection(section)) return "HasSection" + where;
    if (const auto a = whole.SectionName(section), b = working.SectionName(section); a != b)
      return "SectionName" + where + ": " + Shown(a) + " against " + Shown(b);
    if (const auto a = whole.SectionLines(section), b = working.SectionLines(section); a != b)
      return "SectionLines" + where + ": " + Shown(a) + " against " + Shown(b);
    for (const std::u16string& key : kKeys) {
      if (const auto a = whole.Value(section, key), b = working.Value(section, key); a != b)
        return "Value" + where + "[" + Escaped(key) + "]: " + Shown(a) + " against " + Shown(b);
    }
  }
  return {};
}

// The edits made on a WorkingFile answer and leave exactly what the same edits, one after the
// other, answer and leave on the whole document.
TEST(WorkingFile, AgreesWithTheWholeDocumentEditByEdit) {
  constexpr uint32_t kFiles = 500;
  constexpr int kSteps = 12;
  int failures = 0;
  for (uint32_t seed = 1; seed <= kFiles && failures < 5; ++seed) {
    Choices choose(seed);
    const std::string original = RandomFile(choose);
    auto whole = std::make_unique<IniDocument>(original);
    WorkingFile working(*whole, kNoLimit);
    std::string history;
    for (int step = 0; step < kSteps; ++step) {
      const Edit edit = RandomEdit(choose);
      history += "\n  " + edit.Describe();
      EditResult result = edit.On(*whole);
      const EditStatus status = edit.On(working);
      if (result.status == EditStatus::Changed) {
        whole = std::make_unique<IniDocument>(*whole, std::move(result));
      }
      std::string difference;
      if (status != result.status) {
        difference = "status " + std::to_string(static_cast<int>(status)) + " against " +
                     std::to_string(static_cast<int>(result.status));
      } else if (working.Bytes() != whole->bytes()) {
        difference = "bytes \"" + Escaped(working.Bytes()) + "\" against \"" +
                     Escaped(whole->bytes()) + "\"";
      } else if (working.size() != whole->bytes().size()) {
        difference = "size " + std::to_string(working.size());
      } else {
        difference = FirstDifference(*whole, working);
      }
      if (!difference.empty()) {
        ADD_FAILURE() << "seed " << seed << " step " << step << ": " << difference << "\nfile \""
                      << Escaped(original) << "\", edits:" << history;
        ++failures;
        break;
      }
    }
  }
}

// Files and edits on which the pieces once broke away from the whole file.
TEST(WorkingFile, CornerCasesGiveTheWholeDocumentsBytes) {
  using Kind = Edit::Kind;
  struct Case {
    const char* what;
    std::string file;
    std::vector<Edit> edits;
    std::string after;
  };
  const Case cases[] = {
      {"a deleted first section hands the choice of line break to the next line",
       "[a]\nk=1\n[b]\r\nx=1\r\n",
       {{Kind::Delete, u"a", {}, {}}, {Kind::Key, u"b", {}, {{u"y", u"2"}}}},
       "[b]\r\nx=1\r\ny=2\r\n"},
      {"the first line's break stays with the file when the lines before it go",
       "\xEF\xBB\xBF[a]\rk=1\r[b]\nx=1\n",
       {{Kind::Delete, u"a", {}, {}}, {Kind::Key, u"new", {}, {{u"k", u"v"}}}},
       "\xEF\xBB\xBF[b]\nx=1\n[new]\nk=v\n"},
      {"several keys of one edit break as the file does, not as their section",
       "[a]\r\nk=1\r\n[b]\nx=1\n",
       {{Kind::Keys, u"b", {}, {{u"y", u"1"}, {u"z", u"2"}}}},
       "[a]\r\nk=1\r\n[b]\nx=1\ny=1\r\nz=2\r\n"},
      {"keys written with a rename break as the file does",
       "[a]\r\n[b]\rx=1\r",
       {{Kind::Rename, u"b", u"c", {{u"y", u"1"}, {u"z", u"2"}}}},
       "[a]\r\n[c]\rx=1\ry=1\r\nz=2\r\n"},
      {"the odd last byte of a UTF-16 file stays last when its last section goes",
       test::Utf16(u"[a]\r\nk=1\r\n[b]\r\nx=1\r\n") + "A",
       {{Kind::Delete, u"b", {}, {}}, {Kind::Key, u"c", {}, {{u"k", u"v"}}}},
       test::Utf16(u"[a]\r\nk=1\r\n[c]\r\nk=v\r\n") + "A"},
      {"every section deleted, then one added: as to an empty file with its mark",
       test::Utf16(u"[a]\nk=1\n[b]\nx=1\n") + "A",
       {{Kind::Delete, u"a", {}, {}},
        {Kind::Delete, u"b", {}, {}},
        {Kind::Key, u"c", {}, {{u"k", u"v"}}}},
       test::Utf16(u"[c]\r\nk=v\r\n") + "A"},
  };
  for (const Case& c : cases) {
    auto whole = std::make_unique<IniDocument>(c.file);
    WorkingFile working(*whole, kNoLimit);
    for (const Edit& edit : c.edits) {
      EditResult result = edit.On(*whole);
      EXPECT_EQ(edit.On(working), result.status) << c.what << ": " << edit.Describe();
      if (result.status == EditStatus::Changed)
        whole = std::make_unique<IniDocument>(*whole, std::move(result));
    }
    EXPECT_EQ(Escaped(whole->bytes()), Escaped(c.after)) << c.what;
    EXPECT_EQ(Escaped(working.Bytes()), Escaped(c.after)) << c.what;
  }
}

// An edit that would make the file larger than its limit is TooLarge and changes nothing; a
// smaller one still lands.
TEST(WorkingFile, EditBeyondTheLimitChangesNothing) {
  const std::string file = "[a]\nk=1\n";
  WorkingFile working(IniDocument(file), file.size() + 4);
  EXPECT_EQ(working.WithKey(u"a", u"long", u"value"), EditStatus::TooLarge);
  EXPECT_EQ(working.WithKey(u"new", u"k", u"v"), EditStatus::TooLarge);
  EXPECT_EQ(working.Bytes(), file);
  EXPECT_EQ(working.size(), file.size());
  EXPECT_FALSE(working.HasSection(u"new"));
  EXPECT_EQ(working.WithKey(u"a", u"k", u"22222"), EditStatus::Changed);
  EXPECT_EQ(working.Bytes(), "[a]\nk=22222\n");
  EXPECT_EQ(working.WithKey(u"a", u"k", u"333333"), EditStatus::TooLarge);
  EXPECT_EQ(working.Value(u"a", u"k"), u"22222");
}

}  // namespace
}  // namespace zol::ini
