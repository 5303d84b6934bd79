// The INI document against byte-exact files: reading, listing and every edit.

#include "ini/ini_document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ini_test_util.h"

namespace zol::ini {
namespace {

using test::Utf16;

// Feeds byte strings to IniDocument and compares what it reads, lists and writes, all in memory
// and without touching a disk. Two tables drive the parameterised tests: read rows ask one value,
// edit rows go through Apply and check the returned status and bytes. After an edit, the document
// built from the old one plus the edit result is compared by ExpectSameReading with a fresh parse
// of the same bytes, so both ways of getting a document must agree. The remaining tests cover what
// one row cannot show: a sequence of look-ups, several edits joined in one, size, and threads
// sharing one document.
struct ReadCase {
  const char* what;
  std::string file;
  std::u16string section;
  std::u16string key;
  std::optional<std::u16string> value;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ReadCase. Without it a failing row would be printed as the raw bytes of the struct instead of
// its label.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ReadKeyTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadKeyTest, ReadsAsTheFileSays) {
  const ReadCase& c = GetParam();
  // The document is fresh for each row, so the first Value call meets one that has answered
  // nothing yet. Sharing a document between rows would lose that first-look-up path.
  IniDocument d(c.file);
  EXPECT_EQ(d.Value(c.section, c.key), c.value) << c.what;
  // A first look-up scans the headers, later ones go through the index (and the section found
  // last): each answers alike.
  EXPECT_EQ(d.Value(c.section, c.key), c.value) << c.what;
  EXPECT_EQ(d.Value(c.section, c.key), c.value) << c.what;
}

// An absent key or section is std::nullopt, while a key with nothing after its = is an empty
// string. Names in the file lose tabs and other blanks at their ends, but names passed by the
// caller lose only spaces. Quotes go one matching pair at a time: x=""a b"" reads as "a b" with
// its inner quotes. Look-up stops at the first section of a name: with y=3 only under [A], asking
// a for y finds nothing. In the invalid UTF-8 row, the bytes FF and C3 each turn into one U+FFFD.
const ReadCase kReadCases[] = {
    {"plain key", "[a]\r\nx=1\r\n", u"a", u"x", u"1"},
    {"blanks around key and value", "[a]\r\n \t x \t=\v v v \f\r\n", u"a", u"x", u"v v"},
    {"empty value is present", "[a]\r\nx=\r\n", u"a", u"x", u""},
    {"missing key", "[a]\r\nx=1\r\n", u"a", u"y", std::nullopt},
    {"missing section", "[a]\r\nx=1\r\n", u"b", u"x", std::nullopt},
    {"double quotes stripped once", "[a]\nx=\"\"a b\"\"\n", u"a", u"x", u"\"a b\""},
    {"single quotes stripped", "[a]\nx=' a '\n", u"a", u"x", u" a "},
    {"mixed quotes kept", "[a]\nx=\"a'\n", u"a", u"x", u"\"a'"},
    {"one quote kept", "[a]\nx=\"\n", u"a", u"x", u"\""},
    {"empty quotes", "[a]\nx=\"\"\n", u"a", u"x", u""},
    {"semicolon after = is value", "[a]\nx=1 ; not a comment\n", u"a", u"x", u"1 ; not a comment"},
    {"comment is never a key", "[a]\n;x=1\n", u"a", u";x", std::nullopt},
    {"indented comment", "[a]\n  ;x=1\n", u"a", u";x", std::nullopt},
    {"hash is ordinary", "[a]\n#x=1\n", u"a", u"#x", u"1"},
    {"split at first =", "[a]\nx=1=2\n", u"a", u"x", u"1=2"},
    {"header without ]", "[abc\nx=1\n", u"abc", u"x", u"1"},
    {"header without ] names to line end", "[abc \nx=1\n", u"abc", u"x", u"1"},
    {"text after ] ignored", "[abc] junk\nx=1\n", u"abc", u"x", u"1"},
    {"blanks inside brackets", "  [ \tabc\t ]\nx=1\n", u"abc", u"x", u"1"},
    {"empty section name", "[]\nx=1\n", u"", u"x", u"1"},
    {"text before first header is no section", "x=1\n[a]\n", u"", u"x", std::nullopt},
    {"case folded names", "[ÄbΣ]\nKEY=1\n", u"äbς", u"key", u"1"},
    {"caller names lose spaces", "[a]\nx=1\n", u"  a ", u" x  ", u"1"},
    {"caller names keep tabs", "[a]\nx=1\n", u"a", u"\tx", std::nullopt},
    {"first section of a name wins", "[a]\nx=1\n[A]\nx=2\ny=3\n", u"a", u"y", std::nullopt},
    {"first key of a name wins", "[a]\nx=1\nX=2\n", u"a", u"x", u"1"},
    {"CR alone ends a line", "[a]\rx=1\ry=2", u"a", u"y", u"2"},
    {"mixed line ends", "[a]\r\nx=1\ny=2\rz=3", u"a", u"z", u"3"},
    {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF[a]\nx=ü\n", u"a", u"x", u"ü"},
    {"invalid UTF-8 reads as U+FFFD", "[a]\nx=a\xFF\xC3z\n", u"a", u"x", u"a\uFFFD\uFFFDz"},
    {"UTF-16LE", Utf16(u"[a]\r\nx=\u20AC\r\n"), u"a", u"x", u"\u20AC"},
    {"UTF-16LE without final break, odd byte", Utf16(u"[a]\r\nx=1") + "\x41", u"a", u"x", u"1"},
    {"FF FE alone", "\xFF\xFE", u"a", u"x", std::nullopt},
};
// By default GoogleTest numbers the cases by their place in the array, so a row inserted in the
// middle shifts the numbers of the later ones in test names and filters.
INSTANTIATE_TEST_SUITE_P(Cases, ReadKeyTest, ::testing::ValuesIn(kReadCases));

// Sections asked for in turn, in other spellings and between names that are not there, each
// answer from their own section, never from the one found before.
TEST(IniDocumentRead, SectionsAskedInTurnAnswerFromTheirOwn) {
  // The third header is split into two literals because a hex escape takes as many hex digits as
  // follow it: written together, the b after \x84 would be read as part of the escape. The name is
  // the UTF-8 form of Äb.
  const IniDocument d(
      "[a]\nx=1\n[B]\nx=2\n[\xC3\x84"
      "b]\ny=3\n");
  // The order of the rows matters, since one document answers them all. A is asked twice running,
  // the absent c comes between two reads of a, and b is asked for y after y=3 was found under Äb.
  // The name ab has to miss as well: folding case does not turn Ä into a.
  const struct {
    std::u16string section;
    std::u16string key;
    std::optional<std::u16string> value;
  } reads[] = {
      {u"a", u"x", u"1"},          {u"b", u"x", u"2"},          {u"A", u"x", u"1"},
      {u"A", u"x", u"1"},          {u"c", u"x", std::nullopt},  {u"a", u"x", u"1"},
      {u"äB", u"y", u"3"},         {u"äB", u"x", std::nullopt}, {u" B ", u"x", u"2"},
      {u"ab", u"y", std::nullopt}, {u"b", u"y", std::nullopt},
  };
  // The row number goes into the message because the same section and key occur more than once,
  // and only the position tells what was asked before.
  for (std::size_t i = 0; i < std::size(reads); ++i)
    EXPECT_EQ(d.Value(reads[i].section, reads[i].key), reads[i].value) << "read " << i;
}

TEST(IniDocumentList, SectionNamesInFileOrderWithoutEmptyNames) {
  // The text before the first header, the nameless [] and the commented ;[c] give no entry, while
  // the unclosed [d does. The later A is listed next to a, although a look-up by either spelling
  // reaches only the first of them.
  IniDocument d("pre\n[a]\n[]\n[ b ]\n;[c]\n[A]\n[d");
  EXPECT_EQ(d.SectionNames(), (std::vector<std::u16string>{u"a", u"b", u"A", u"d"}));
}

TEST(IniDocumentList, SectionLinesOfFirstSectionTrimmedWithQuotes) {
  // Blanks around the key, the = and the value go, but quotes stay, unlike in Value, which would
  // answer 1 for x. Lines without a key or without an = are listed too; comments and empty lines
  // are not, and y=2 belongs to the second section.
  IniDocument d("[a]\n x = \"1\" \n; c\n\n  plain text \n=v\n[A]\ny=2\n");
  EXPECT_EQ(d.SectionLines(u"A"), (std::vector<std::u16string>{u"x=\"1\"", u"plain text", u"=v"}));
  // A missing section answers std::nullopt, and one that is there but has no lines answers an
  // empty vector. Callers can tell the two apart only while this difference is kept.
  EXPECT_EQ(d.SectionLines(u"b"), std::nullopt);
  EXPECT_EQ(IniDocument("[e]\r\n").SectionLines(u"e"), std::vector<std::u16string>{});
}

enum class Op { Write, Delete, Rename };

struct EditCase {
  const char* what;
  std::string before;
  Op op;
  std::u16string a, b, c;  // Write: section, key, value; Delete: section; Rename: old, new
  EditStatus status;
  std::string after;  // when Changed
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

// Hands the texts of a row to the edit it names. The document is const and stays as it was; the
// edit exists only in the returned status and bytes.
EditResult Apply(const IniDocument& d, const EditCase& c) {
  switch (c.op) {
    case Op::Write:
      return d.WithKey(c.a, c.b, c.c);
    case Op::Delete:
      return d.WithoutSection(c.a);
    case Op::Rename:
      return d.WithSectionRenamed(c.a, c.b);
  }
  // The switch handles each Op, so this is reached only with a value outside the enum. It keeps
  // the function from ending without a return value.
  return {};
}

class EditTest : public ::testing::TestWithParam<EditCase> {};

// The two documents answer every question alike: section names, each section's lines and keys,
// and where the next write would put a new section.
void ExpectSameReading(const IniDocument& a, const IniDocument& b, const char* what) {
  // A failed ASSERT leaves only this helper, not the test that called it, which goes on with its
  // next step.
  ASSERT_EQ(a.SectionNames(), b.SectionNames()) << what;
  // Where a name occurs twice, both rounds look up the first such section, as look-ups by name do.
  // Lines of the later one are not compared here; they count only in the comparison of whole bytes
  // at the end.
  for (const std::u16string& name : a.SectionNames()) {
    auto lines = a.SectionLines(name);
    ASSERT_EQ(lines, b.SectionLines(name)) << what;
    // Dereferencing is sound because the name came from the document's own listing, so its section
    // is found and lines holds a value.
    for (const std::u16string& line : *lines) {
      // In a line without =, find answers npos and substr takes the whole line. Such text is then
      // asked for as a key, and both documents have to give the same answer, whatever it is.
      std::u16string key = line.substr(0, line.find(u'='));
      EXPECT_EQ(a.Value(name, key), b.Value(name, key)) << what;
    }
  }
  // Adding a section makes each document write out its full text with the new lines at the end,
  // which shows differences that look-ups miss, such as a wrong end of text or line break. It
  // presumes that the rows have no section called new.
  EXPECT_EQ(a.WithKey(u"new", u"k", u"v").bytes, b.WithKey(u"new", u"k", u"v").bytes) << what;
}

TEST_P(EditTest, ChangesOnlyWhatItMust) {
  const EditCase& c = GetParam();
  IniDocument before(c.before);
  EditResult r = Apply(before, c);
  EXPECT_EQ(r.status, c.status) << c.what;
  // Rows with another outcome check the status alone; their after text is left empty and compared
  // with nothing.
  if (c.status == EditStatus::Changed) {
    EXPECT_EQ(r.bytes, c.after) << c.what;
    // The document made from the edit reads as the edited bytes parsed afresh.
    IniDocument parsed(r.bytes);
    // The order counts: the bytes are compared and parsed afresh before the result is moved into
    // the second document, since r.bytes cannot be relied on afterwards.
    ExpectSameReading(IniDocument(before, std::move(r)), parsed, c.what);
  }
}

constexpr auto W = Op::Write;
constexpr auto D = Op::Delete;
constexpr auto R = Op::Rename;
constexpr auto kChanged = EditStatus::Changed;
constexpr auto kSame = EditStatus::Unchanged;
constexpr auto kRefused = EditStatus::Refused;

const EditCase kEditCases[] = {
    // Writing a key that exists.
    {"replace keeps other lines and key spelling", "; c\r\n[a]\r\n  Xy = 1 \r\ny  =  2\r\n", W,
     u"a", u"xY", u"9", kChanged, "; c\r\n[a]\r\nXy=9\r\ny  =  2\r\n"},
    {"replace keeps the line's own break", "[a]\r\nx=1\ny=2\r\n", W, u"a", u"x", u"3", kChanged,
     "[a]\r\nx=3\ny=2\r\n"},
    {"replace last line without break", "[a]\nx=1", W, u"a", u"x", u"2", kChanged, "[a]\nx=2"},
    {"same value is no change", "[a]\r\nx=1\r\n", W, u"a", u"x", u"1", kSame, ""},
    {"first of duplicate keys", "[a]\nx=1\nx=2\n", W, u"a", u"x", u"3", kChanged,
     "[a]\nx=3\nx=2\n"},
    {"value that reads back written as given", "[a]\nx=1\n", W, u"a", u"x", u"\"q\" ; c", kChanged,
     "[a]\nx=\"q\" ; c\n"},
    {"value with blanks around written quoted", "[a]\nx=1\n", W, u"a", u"x", u" \"q\" ; c",
     kChanged, "[a]\nx=\" \"q\" ; c\"\n"},
    {"value in quotes written in quotes", "[a]\nx=1\n", W, u"a", u"x", u"'q'", kChanged,
     "[a]\nx=\"'q'\"\n"},
    {"quoted value as written is no change", "[a]\nx=\" v \"\n", W, u"a", u"x", u" v ", kSame, ""},
    {"invalid bytes of the key kept", "[a]\r\n\xFFk=1\r\n", W, u"a", u"\uFFFDk", u"2", kChanged,
     "[a]\r\n\xFFk=2\r\n"},
    // Adding a key to a section.
    {"after last key, closing comments stay last", "[a]\r\nx=1\r\n; tail\r\n\r\n[b]\r\n", W, u"a",
     u"y", u"2", kChanged, "[a]\r\nx=1\r\ny=2\r\n; tail\r\n\r\n[b]\r\n"},
    {"right after header when only comments", "[a]\r\n; c\r\n", W, u"a", u"y", u"2", kChanged,
     "[a]\r\ny=2\r\n; c\r\n"},
    {"line without = counts as content", "[a]\nplain\n\n", W, u"a", u"y", u"2", kChanged,
     "[a]\nplain\ny=2\n\n"},
    {"last line gets a break", "[a]\nx=1", W, u"a", u"y", u"2", kChanged, "[a]\nx=1\ny=2\n"},
    {"header as last line", "x\r\n[a]", W, u"a", u"y", u"2", kChanged, "x\r\n[a]\r\ny=2\r\n"},
    {"into first of duplicate sections", "[a]\nx=1\n[A]\nx=2\ny=3\n", W, u"a", u"y", u"4", kChanged,
     "[a]\nx=1\ny=4\n[A]\nx=2\ny=3\n"},
    {"new line uses file's first break", "[a]\rx=1\r\n", W, u"a", u"y", u"2", kChanged,
     "[a]\rx=1\r\ny=2\r"},
    {"new CR line before an LF line keeps it", "[a]\rx=1\n\n", W, u"a", u"y", u"2", kChanged,
     "[a]\rx=1\ny=2\r\n\n"},
    {"invalid bytes elsewhere kept", "\xFE\r\n[a]\r\nbad=\xFF\xC3\r\n", W, u"a", u"x", u"ü",
     kChanged, "\xFE\r\n[a]\r\nbad=\xFF\xC3\r\nx=\xC3\xBC\r\n"},
    {"text before first header untouched", "junk\r\nk=v\r\n[a]\r\n", W, u"a", u"k", u"1", kChanged,
     "junk\r\nk=v\r\n[a]\r\nk=1\r\n"},
    {"caller's names lose spaces", "[a]\nx=1\n", W, u" a ", u" x ", u"v", kChanged, "[a]\nx=v\n"},
    {"blanks inside names are kept", "[a]\n", W, u"x\ty", u"k\fz", u"1", kChanged,
     "[a]\n[x\ty]\nk\fz=1\n"},
    // Adding a section.
    {"empty file", "", W, u"s", u"k", u"v", kChanged, "[s]\r\nk=v\r\n"},
    {"appended after last line, its break added", "[a]\nx=1", W, u"b", u"y", u"2", kChanged,
     "[a]\nx=1\n[b]\ny=2\n"},
    {"appended after final break", "[a]\r\n", W, u"b", u"y", u"2", kChanged,
     "[a]\r\n[b]\r\ny=2\r\n"},
    {"UTF-8 byte-order mark alone is an empty file", "\xEF\xBB\xBF", W, u"s", u"k", u"v", kChanged,
     "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
    {"empty section name", "", W, u"", u"k", u"v", kChanged, "[]\r\nk=v\r\n"},
    // UTF-16LE.
    {"UTF-16 FF FE alone is an empty file", "\xFF\xFE", W, u"s", u"k", u"\u20AC", kChanged,
     Utf16(u"[s]\r\nk=\u20AC\r\n")},
    {"UTF-16 without final break", Utf16(u"[a]\r\nx=1"), W, u"a", u"x", u"2", kChanged,
     Utf16(u"[a]\r\nx=2")},
    {"UTF-16 with final break, new key", Utf16(u"[a]\nx=1\n"), W, u"A", u"y", u"2", kChanged,
     Utf16(u"[a]\nx=1\ny=2\n")},
    {"UTF-16 odd last byte stays last", Utf16(u"[a]\r\n") + "\x41", W, u"a", u"k", u"v", kChanged,
     Utf16(u"[a]\r\nk=v\r\n") + "\x41"},
    // Structure-changing text is refused.
    {"] in section", "", W, u"a]b", u"k", u"v", kRefused, ""},
    {"break in section", "", W, u"a\nb", u"k", u"v", kRefused, ""},
    {"= in key", "", W, u"a", u"k=x", u"v", kRefused, ""},
    {"key starting with [", "", W, u"a", u"[k", u"v", kRefused, ""},
    {"key starting with blank then [", "", W, u"a", u"\t[k", u"v", kRefused, ""},
    {"break in key", "", W, u"a", u"k\r", u"v", kRefused, ""},
    {"break in value", "[a]\nk=1\n", W, u"a", u"k", u"1\n[b]", kRefused, ""},
    // Names that would not read back under the name written: a key read as a comment, and names
    // whose outer tab or other blank the file trims away on reading.
    {"key starting with ;", "[a]\nx=1\n;c=1\n", W, u"a", u";c", u"1", kRefused, ""},
    {"key starting with spaces then ;", "[a]\n", W, u"a", u"  ;c", u"1", kRefused, ""},
    {"key starting with tab then ;", "[a]\n", W, u"a", u"\t;c", u"1", kRefused, ""},
    {"section starting with tab", "[a]\n", W, u"\ta", u"k", u"1", kRefused, ""},
    {"section ending with tab after spaces", "[a]\n", W, u" a\t ", u"k", u"1", kRefused, ""},
    {"section of a form feed only", "", W, u"\f", u"k", u"1", kRefused, ""},
    {"key ending with tab", "[a]\n", W, u"a", u"k\t", u"1", kRefused, ""},
    {"key starting with vertical tab", "[a]\nk=1\n", W, u"a", u"\vk", u"1", kRefused, ""},
    // UTF-8 cannot hold a lone surrogate: it would read back as U+FFFD.
    {"lone surrogate section in 8-bit file", "", W, u"\xDE41", u"k", u"1", kRefused, ""},
    {"lone surrogate key in 8-bit file", "[a]\n", W, u"a", u"k\xD800", u"1", kRefused, ""},
    {"lone surrogate value in 8-bit file", "[a]\n", W, u"a", u"k", u"\xDC00x", kRefused, ""},
    {"surrogate pair in 8-bit file", "[a]\n", W, u"a", u"k", u"\xD83D\xDE00", kChanged,
     "[a]\nk=\xF0\x9F\x98\x80\n"},
    {"lone surrogate kept in UTF-16 file", Utf16(u"[a]\r\n"), W, u"a", u"\xDE41", u"\xD800",
     kChanged, Utf16(u"[a]\r\n\xDE41=\xD800\r\n")},
    // Deleting a section.
    {"delete keeps comments in place", "pre\r\n[a]\r\nx=1\r\n; keep\r\n\r\nplain\r\n[b]\r\nz=1\r\n",
     D, u"A", u"", u"", kChanged, "pre\r\n; keep\r\n[b]\r\nz=1\r\n"},
    {"delete last section without final break", "[b]\n[a]\nx=1", D, u"a", u"", u"", kChanged,
     "[b]\n"},
    {"delete first of duplicates", "[a]\nx=1\n[a]\ny=2\n", D, u"a", u"", u"", kChanged,
     "[a]\ny=2\n"},
    {"delete missing section", "[a]\nx=1\n", D, u"b", u"", u"", kSame, ""},
    {"delete in UTF-16", Utf16(u"[a]\r\nx=1\r\n[b]\r\n"), D, u"a", u"", u"", kChanged,
     Utf16(u"[b]\r\n")},
    // Renaming a section.
    {"rename in place keeps lines", "[a]\r\nx=1\r\n; c\r\ny=2\r\n[b]\r\n", R, u"a", u"c", u"",
     kChanged, "[c]\r\nx=1\r\n; c\r\ny=2\r\n[b]\r\n"},
    {"rename replaces the whole header line", "  [ a ] tail\nx=1\n", R, u"a", u"c", u"", kChanged,
     "[c]\nx=1\n"},
    {"rename to own name in other case", "[abc]\n", R, u"abc", u"ABC", u"", kChanged, "[ABC]\n"},
    {"rename to same spelling", "[abc]\n", R, u"abc", u"abc", u"", kSame, ""},
    {"rename onto taken name", "[a]\n[b]\n", R, u"a", u"B", u"", EditStatus::NameTaken, ""},
    {"rename missing", "[a]\n", R, u"x", u"y", u"", EditStatus::SectionMissing, ""},
    {"rename to name with ]", "[a]\n", R, u"a", u"x]y", u"", kRefused, ""},
    {"rename to name ending with tab", "[a]\n", R, u"a", u"b\t", u"", kRefused, ""},
    {"rename to lone surrogate in 8-bit file", "[a]\n", R, u"a", u"\xDE41", u"", kRefused, ""},
    {"rename to name starting with tab", "[a]\n", R, u"a", u"\tb", u"", kRefused, ""},
    {"rename in UTF-16", Utf16(u"[a]\r\nx=1"), R, u"a", u"\u00C4", u"", kChanged,
     Utf16(u"[\u00C4]\r\nx=1")},
};
INSTANTIATE_TEST_SUITE_P(Cases, EditTest, ::testing::ValuesIn(kEditCases));

TEST(IniDocumentEdit, WrittenKeyReadsBackAndOtherKeysStay) {
  // The new key goes after the last one of its section, giving [b], y=2, z=3. The result is parsed
  // again from its bytes, so the check covers what was written and not only what the edit
  // reported.
  IniDocument d(IniDocument("[a]\nx=1\n[b]\ny=2\n").WithKey(u"b", u"z", u"3").bytes);
  EXPECT_EQ(d.Value(u"b", u"z"), u"3");
  EXPECT_EQ(d.Value(u"b", u"y"), u"2");
  EXPECT_EQ(d.Value(u"a", u"x"), u"1");
}

// Reading trims the blanks around a value and removes one pair of enclosing quotes; every write
// path stores a value so that it reads back exactly as written, in 8-bit and UTF-16 files.
TEST(IniDocumentEdit, EveryValueReadsBackAsWritten) {
  // Many of these would change if written bare. 'q' would read back as q, so it is stored as
  // "'q'", and "a" and "b" begins and ends with the same quote, so reading would strip that outer
  // pair. A lone quote or a mixed pair is not stripped on reading. No value may equal old, the
  // text already in the file, or replacing it would be Unchanged and fail the status check below.
  const std::u16string values[] = {
      u"plain",
      u"",
      u"\"a\" and \"b\"",
      u"  padded  ",
      u"\"q\"",
      u"'q'",
      u"\"\"",
      u"''",
      u"\"",
      u"'",
      u"\"a'",
      u" ",
      u"\ttab",
      u"form feed\f",
      u"\v",
      u"\"\"q\"\"",
      u" \"q\" ",
      u"' \"q\" '",
      u"a = b ; c",
  };
  using KeyValue = std::pair<std::u16string_view, std::u16string_view>;
  for (const std::string& file :
       {std::string("[s]\r\nk=old\r\n[t]\r\n"), Utf16(u"[s]\r\nk=old\r\n[t]\r\n")}) {
    const IniDocument d(file);
    for (std::size_t v = 0; v < std::size(values); ++v) {
      const std::u16string& value = values[v];
      // In section s, k is there already and j is not, so one call both replaces and adds. The
      // pairs hold views into value, which outlives them.
      const std::vector<KeyValue> keys = {{u"k", value}, {u"j", value}};
      const struct {
        const char* path;
        EditResult edit;
        std::u16string section;
      } writes[] = {
          {"replacing a key", d.WithKey(u"s", u"k", value), u"s"},
          {"adding a key", d.WithKey(u"t", u"k", value), u"t"},
          {"adding a section", d.WithKey(u"new", u"k", value), u"new"},
          {"several keys", d.WithKeys(u"s", keys), u"s"},
          {"renamed with keys", d.WithSectionRenamed(u"s", u"r", keys), u"r"},
      };
      for (const auto& write : writes) {
        ASSERT_EQ(write.edit.status, EditStatus::Changed) << write.path;
        const IniDocument written(write.edit.bytes);
        EXPECT_EQ(written.Value(write.section, u"k"), value) << write.path << ", value " << v;
      }
    }
  }
}

TEST(IniDocumentEdit, DuplicateSectionBecomesVisibleWhenTheFirstIsDeleted) {
  // Once the first section is gone, only [A] with x=2 is left, and the look-up for a reaches it
  // through case folding.
  IniDocument d(IniDocument("[a]\nx=1\n[A]\nx=2\n").WithoutSection(u"a").bytes);
  EXPECT_EQ(d.Value(u"a", u"x"), u"2");
}

// Several edits made as one (WithKeys, WithSectionRenamed with keys) give the bytes of the edits
// made one by one, and the document made from the one edit reads as those bytes parsed afresh:
// the edits land before, inside and after each other's text and before further headers.
TEST(IniDocumentEdit, SeveralEditsAsOneReadAsTheFileParsedAfresh) {
  using KeyValue = std::pair<std::u16string_view, std::u16string_view>;
  struct Case {
    const char* what;
    std::string before;
    std::u16string renamed;  // empty: WithKeys on section "b"; else "b" renamed to it first
    std::vector<KeyValue> keys;
  };
  // Joined edits have to allow for each other. In the first case no section b exists, so the first
  // key creates it and the next two must land in it. In the second, k3 is replaced before k1,
  // which then grows from 1 to 1111 and pushes the k3 line three bytes on; the section should end
  // as k1=1111, k2=, k3=33, k4=4, still ahead of [c].
  const Case cases[] = {
      {"new section at the end",
       "[a]\r\nx=1\r\n",
       u"",
       {{u"Type", u"T"}, {u"Name", u"b"}, {u"Params", u"p"}}},
      {"replace late, then early, then add",
       "[a]\nx=1\n[b]\nk1=1\nk2=2\nk3=3\n[c]\ny=2\n[d]\n",
       u"",
       {{u"k3", u"33"}, {u"k1", u"1111"}, {u"k4", u"4"}, {u"k2", u""}}},
      {"a key that changes nothing is left out",
       "[b]\nk=1\n[c]\n",
       u"",
       {{u"k", u"1"}, {u"j", u"2"}}},
      {"rename, then its type key",
       "[a]\r\n[b]\r\ntype=b\r\nPlugIn=p.dll\r\n[c]\r\n[d]\r\n",
       u"Tables",
       {{u"type", u"Tables"}}},
      {"rename to a longer name, then a new key",
       "[b]\ntype=b\n[c]\nz=1\n",
       u"A much longer name",
       {{u"type", u"A much longer name"}, {u"added", u"yes"}}},
  };
  for (const Case& c : cases) {
    const IniDocument before(c.before);
    std::string oneByOne = c.before;
    std::u16string section = u"b";
    if (!c.renamed.empty()) {
      oneByOne = IniDocument(oneByOne).WithSectionRenamed(u"b", c.renamed).bytes;
      // Later keys have to be written under the new name: after the rename, b is gone, and WithKey
      // would add it again as a new section.
      section = c.renamed;
    }
    for (const auto& [key, value] : c.keys) {
      EditResult step = IniDocument(oneByOne).WithKey(section, key, value);
      // A step such as k=1 over k=1 is Unchanged, and the text so far is carried on. Only a
      // Changed result is taken to hold the whole new file.
      if (step.status == EditStatus::Changed) oneByOne = step.bytes;
    }
    EditResult joined = c.renamed.empty() ? before.WithKeys(u"b", c.keys)
                                          : before.WithSectionRenamed(u"b", c.renamed, c.keys);
    ASSERT_EQ(joined.status, EditStatus::Changed) << c.what;
    // Compared before joined is moved into the document on the next line.
    EXPECT_EQ(joined.bytes, oneByOne) << c.what;
    ExpectSameReading(IniDocument(before, std::move(joined)), IniDocument(oneByOne), c.what);
  }
}

TEST(IniDocumentEdit, SeveralEditsAsOneAreAllOrNothing) {
  using KeyValue = std::pair<std::u16string_view, std::u16string_view>;
  const IniDocument d("[b]\nk=1\n");
  // The pair j=2 would be accepted alone, but the = in the second key is not allowed, so the whole
  // call is refused instead of returning a file with only j added.
  const std::vector<KeyValue> refused = {{u"j", u"2"}, {u"x=y", u"3"}};
  EXPECT_EQ(d.WithKeys(u"b", refused).status, EditStatus::Refused);
  const std::vector<KeyValue> same = {{u"k", u"1"}};
  EXPECT_EQ(d.WithKeys(u"b", same).status, EditStatus::Unchanged);
  // The missing section is reported although keys are given too: unlike WithKeys, a rename does
  // not create the section it is asked about.
  EXPECT_EQ(d.WithSectionRenamed(u"missing", u"n", same).status, EditStatus::SectionMissing);
}

TEST(IniDocumentSize, ManySectionsCostAFewTimesTheFile) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "[section" + std::to_string(i) + "]\r\nkey=value\r\n";
  IniDocument d(bytes);
  // The file is 2,688,890 bytes, about 27 for each section, so the bound allows roughly 108 bytes
  // a section, text included. It is checked before the first look-up and says nothing about the
  // size after later ones.
  EXPECT_LT(d.memoryUse(), 4 * bytes.size());
  EXPECT_EQ(d.Value(u"SECTION99999", u"KEY"), u"value");
  EXPECT_EQ(d.SectionNames().size(), 100000u);
}

TEST(IniDocumentThreads, ThreadsSharingADocumentBuildItsIndexesSafely) {
  // The indexes grow while threads ask: each thread reads keys of its own sections, all at once.
  constexpr int kThreads = 4, kSections = 2000;
  std::string bytes;
  for (int i = 0; i < kSections; ++i) {
    bytes += "[s";
    bytes += std::to_string(i);
    bytes += "]\nk=";
    bytes += std::to_string(i);
    bytes += "\n";
  }
  // No look-up is made before the threads start, so they meet the document with its indexes still
  // to be built. A warm-up read here would take away part of what is tested.
  const IniDocument d(bytes);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t. The rest is
    // captured by reference and stays alive until the joins below. With a stride of 4, thread 1
    // asks for sections 1, 5, 9 and so on, so no two threads ask for the same one.
    threads.emplace_back([&, t] {
      for (int i = t; i < kSections; i += kThreads) {
        std::string name = "S";
        name += std::to_string(i);
        std::string value = std::to_string(i);
        const std::u16string expected(value.begin(), value.end());
        // A missing value differs from the expected text too, so a section that is not found
        // counts as wrong. The capital S and K send each look-up through case folding.
        if (d.Value(std::u16string(name.begin(), name.end()), u"K") != expected) ++wrong;
      }
    });
  }
  // All threads have to be joined before wrong is read and before the vector goes: destroying a
  // std::thread that is still joinable ends the program.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(IniDocumentSize, LongValueReadsWhole) {
  // The length is above 65,535, so a count kept in 16 bits anywhere on the way would show as a
  // shortened value.
  std::u16string value(70000, u'v');
  IniDocument d(IniDocument("").WithKey(u"a", u"x", value).bytes);
  EXPECT_EQ(d.Value(u"a", u"x"), value);
}

}  // namespace
}  // namespace zol::ini
