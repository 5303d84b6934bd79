#include "params/to_xml_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

std::u16string Text(const ToXMLStream::String& s) { return std::u16string(s.view()); }

Pairs ElementsOf(const ToXMLStream& stream) {
  Pairs out;
  for (const auto& [name, entry] : stream.Elements())
    out.emplace_back(Text(name), Text(entry.text));
  return out;
}

// The element must be in the table, because the result of find is dereferenced directly. A null
// attribute table and an empty one both come back as an empty vector, so a test that must tell
// them apart checks the pointer itself.
Pairs AttributesOf(const ToXMLStream& stream, std::u16string_view element) {
  Pairs out;
  const auto& entry = stream.Elements().find(element)->second;
  if (entry.attributes) {
    for (const auto& [name, value] : *entry.attributes) out.emplace_back(Text(name), Text(value));
  }
  return out;
}

std::u16string Repeat(std::u16string_view piece, size_t times) {
  std::u16string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// A true result does not mean well-formed input. It is false here for non-empty text without '<'
// or '>', or with a '>' before the first '<'; a missing closing tag still gives true with the
// elements read up to there.
struct ReadCase {
  const char* label;
  std::u16string input;
  bool result;
  Pairs elements;  // in table order
};

// 60,000 units with no '>' and no blank, so the whole of it counts as the tag name. It must stand
// above kReadCases, which uses it: objects in one source file are initialised in the order of
// their definitions.
const std::u16string kLongName = Repeat(u"a</", 20000);

const ReadCase kReadCases[] = {
    {"table order is name order, text trimmed",
     u"<b>2</b><a> 1 </a>",
     true,
     {{u"a", u"1"}, {u"b", u"2"}}},
    {"first element of a name wins", u"<a>x</a><a>y</a>", true, {{u"a", u"x"}}},
    {"empty element", u"<a></a>", true, {{u"a", u""}}},
    {"spaces and tabs only", u"<a>  \t</a>", true, {{u"a", u""}}},
    {"line breaks are kept", u"<a>\r\n x \r\n</a>", true, {{u"a", u"\r\n x \r\n"}}},
    {"only the space before the line break goes",
     u"<a> \r\n x \r\n</a>",
     true,
     {{u"a", u"\r\n x \r\n"}}},
    {"names are case-sensitive", u"<A>1</A><a>2</a>", true, {{u"A", u"1"}, {u"a", u"2"}}},
    {"declaration in front ends reading", u"<?xml version='1.0'?><a>1</a>", true, {}},
    {"empty text", u"", true, {}},
    {"no '<' at all", u"plain text", false, {}},
    {"no '>' at all", u"<a", false, {}},
    {"'>' before the first '<'", u"x><a>1</a>", false, {}},
    {"inner elements stay raw text", u"<m><x>1</x></m>", true, {{u"m", u"<x>1</x>"}}},
    {"text ends at the first closing tag of its name",
     u"<a><a>1</a></a><b>2</b>",
     true,
     {{u"a", u"<a>1"}}},
    {"self-closing tag ends reading", u"<z>0</z><a/><b>1</b>", true, {{u"z", u"0"}}},
    {"missing closing tag keeps what was read", u"<a>1</a><b>2", true, {{u"a", u"1"}}},
    {"opening tag without '>' keeps what was read", u"<a>1</a><b", true, {{u"a", u"1"}}},
    {"text between elements is skipped",
     u"x<a>1</a> junk <b>2</b>tail",
     true,
     {{u"a", u"1"}, {u"b", u"2"}}},
    {"a stray '>' between elements is skipped",
     u"<a>1</a> > <b k=v>2</b>",
     true,
     {{u"a", u"1"}, {u"b", u"2"}}},
    {"attributes are not part of name or text", u"<a k=\"v w\">x</a>", true, {{u"a", u"x"}}},
    {"name ends at a line break", u"<a\nk=1>x</a>", true, {{u"a", u"x"}}},
    {"empty name", u"<>x</>", true, {{u"", u"x"}}},
    {"proper prefix sorts first", u"<ab>2</ab><a>1</a>", true, {{u"a", u"1"}, {u"ab", u"2"}}},
    // Unsigned 16-bit unit order: U+00E9 after 'z', a surrogate (U+1F600) before U+FF21.
    {"unit order beyond ASCII",
     u"<\uFF21>3</\uFF21><\U0001F600>2</\U0001F600><\u00E9>1</\u00E9><z>0</z>",
     true,
     {{u"z", u"0"}, {u"\u00E9", u"1"}, {u"\U0001F600", u"2"}, {u"\uFF21", u"3"}}},
    {"'<' inside a name", u"<<a>x</<a>", true, {{u"<a", u"x"}}},
    // A name with many near-misses of its own closing tag in the text (the shape that makes a plain
    // substring search quadratic); the real closing tag comes last.
    {"near-miss closing tags",
     u"<" + kLongName + u">" + u"</" + kLongName + u"</" + kLongName + u"></" + kLongName + u">",
     true,
     {{kLongName, u"</" + kLongName}}},
};

class Reading : public testing::TestWithParam<ReadCase> {};

TEST_P(Reading, ReadsTheTable) {
  const ReadCase& c = GetParam();
  ToXMLStream stream;
  EXPECT_EQ(stream.SetText(c.input), c.result);
  EXPECT_EQ(ElementsOf(stream), c.elements);
}

// Reading what ToString wrote gives the same elements back.
TEST_P(Reading, RoundTripsThroughToString) {
  // Inputs that SetText rejects run here too: the constructor reports no result, and both tables
  // are then empty.
  const ToXMLStream first(GetParam().input);
  const ToXMLStream second(first.ToString().view());
  EXPECT_EQ(ElementsOf(second), ElementsOf(first));
  // Comparing the written text also covers the attributes, which ElementsOf does not return.
  EXPECT_EQ(Text(second.ToString()), Text(first.ToString()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Reading, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

struct AttributeCase {
  const char* label;
  // Begins with a blank, as the text after the name in an opening tag would.
  std::u16string attributeText;
  Pairs attributes;  // in attribute-table order
};

const AttributeCase kAttributeCases[] = {
    {"later name without regard to case replaces the value",
     u" k=\"one two\" K='3'",
     {{u"k", u"3"}}},
    {"double-quoted value with blanks", u" k=\"one two  three\"", {{u"k", u"one two  three"}}},
    {"apostrophe-quoted value with blanks", u" k='one two'", {{u"k", u"one two"}}},
    {"blank after the opening quote", u" k=\" x\"", {{u"k", u" x"}}},
    {"the blank that cut the value becomes one space", u" k=\"a\tb\"", {{u"k", u"a b"}}},
    {"unquoted values and blanks around '='", u"\tb = 2 a=1", {{u"a", u"1"}, {u"b", u"2"}}},
    {"quotes stripped from both ends", u" k=\"\"'v'\"\"", {{u"k", u"v"}}},
    {"unterminated quote takes the rest", u" k=\"open value", {{u"k", u"open value"}}},
    {"name without value", u" k", {{u"k", u""}}},
    {"name with '=' and nothing after", u" k= ", {{u"k", u""}}},
    {"only ASCII letters fold",
     u" \u00C9=1 \u00E9=2 Q=3 q=4",
     {{u"Q", u"4"}, {u"\u00C9", u"1"}, {u"\u00E9", u"2"}}},
    {"blank attribute text gives an empty table", u"  ", {}},
};

class Attributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, ReadsTheAttributeTable) {
  const AttributeCase& c = GetParam();
  ToXMLStream stream;
  EXPECT_TRUE(stream.Add(u"a", u"v", c.attributeText));
  // Needed for the blank-text case: AttributesOf would return an empty vector for a null pointer
  // too, and the missing table would go unnoticed.
  ASSERT_NE(stream.Elements().at(ToXMLStream::String(u"a")).attributes, nullptr);
  EXPECT_EQ(AttributesOf(stream, u"a"), c.attributes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Attributes, testing::ValuesIn(kAttributeCases),
                         [](const testing::TestParamInfo<AttributeCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(ToXMLStreamTest, ReadsAttributesFromTheOpeningTag) {
  const ToXMLStream stream(u"<a k=\"one two\" K='3'>v</a><b>w</b>");
  EXPECT_EQ(AttributesOf(stream, u"a"), (Pairs{{u"k", u"3"}}));
  EXPECT_EQ(stream.Elements().at(ToXMLStream::String(u"b")).attributes, nullptr);
  // Values are written in double quotes whatever quotes they were read with.
  EXPECT_EQ(Text(stream.ToString()), u"<a k=\"3\">v</a><b>w</b>");
}

TEST(ToXMLStreamTest, WritesInTableOrderWithQuotedAttributes) {
  ToXMLStream stream;
  EXPECT_EQ(Text(stream.ToString()), u"");
  stream.Add(u"z", u"last");
  stream.Add(u"m", u"<x>1</x>", u" b=2 A=1");
  // Blank attribute text makes an empty table, not a null one, so the tag is written with the
  // separating blank, as <e >.
  stream.Add(u"e", u"", u" ");
  // The first element of a name wins in Add as it does in reading.
  stream.Add(u"m", u"ignored");
  EXPECT_EQ(Text(stream.ToString()), u"<e ></e><m A=\"1\" b=\"2\"><x>1</x></m><z>last</z>");
}

TEST(ToXMLStreamTest, AppendedElementsInNameOrderWriteWhatTheTableWrites) {
  const Pairs elements = {
      {u"d", u"Texte séparé"}, {u"e", u""}, {u"s", u"<StoreType>Ω 1</StoreType>"}};
  ToXMLStream table;
  std::u16string appended;
  for (const auto& [name, text] : elements) {
    table.Add(name, text);
    ToXMLStream::AppendElement(appended, name, text);
  }
  EXPECT_EQ(appended, Text(table.ToString()));
}

// Get answers empty text for an absent name, so Has is what tells an absent element from an empty
// one.
TEST(ToXMLStreamTest, HasAndGetMatchExactNames) {
  const ToXMLStream stream(u"<A>1</A><b></b>");
  EXPECT_TRUE(stream.Has(u"A"));
  EXPECT_FALSE(stream.Has(u"a"));
  EXPECT_TRUE(stream.Has(u"b"));
  EXPECT_EQ(Text(stream.Get(u"A")), u"1");
  EXPECT_EQ(Text(stream.Get(u"a")), u"");
  EXPECT_FALSE(stream.Has(u"absent"));
  EXPECT_EQ(Text(stream.Get(u"absent")), u"");
}

TEST(ToXMLStreamTest, NextNameWalksFromTheFirstElementAfterSetText) {
  ToXMLStream stream;
  EXPECT_EQ(Text(stream.NextName()), u"");  // a new stream's cursor is at the end
  // The cursor starts at the first name in table order, so a comes before b although b stands
  // first in the text.
  stream.SetText(u"<b>1</b><a>2</a>");
  EXPECT_EQ(Text(stream.NextName()), u"a");
  EXPECT_EQ(Text(stream.NextName()), u"b");
  EXPECT_EQ(Text(stream.NextName()), u"");
  EXPECT_EQ(Text(stream.NextName()), u"");
}

// The cursor stands on b after construction. The added a sorts before it and is not visited, while
// c sorts after it and is.
TEST(ToXMLStreamTest, AddAndParseLeaveTheCursorWhereItIs) {
  ToXMLStream stream(u"<b>1</b>");
  stream.Add(u"a", u"0");
  // True even though b is already there; the existing b keeps its text 1.
  EXPECT_TRUE(stream.Parse(u"<c>3</c><b>ignored</b>"));
  EXPECT_EQ(Text(stream.NextName()), u"b");
  EXPECT_EQ(Text(stream.NextName()), u"c");
  EXPECT_EQ(Text(stream.NextName()), u"");
  EXPECT_EQ(ElementsOf(stream), (Pairs{{u"a", u"0"}, {u"b", u"1"}, {u"c", u"3"}}));
}

// Parse adds to the table, so a rejected text leaves the old elements in place, whereas SetText
// drops them.
TEST(ToXMLStreamTest, ParseThatFailsTheQuickCheckKeepsTheTable) {
  ToXMLStream stream(u"<a>1</a>");
  EXPECT_FALSE(stream.Parse(u"no tags"));
  EXPECT_EQ(ElementsOf(stream), (Pairs{{u"a", u"1"}}));
}

TEST(ToXMLStreamTest, ClearEmptiesAndPutsTheCursorAtTheEnd) {
  ToXMLStream stream(u"<a k=1>1</a>");
  stream.Clear();
  EXPECT_EQ(Text(stream.NextName()), u"");
  EXPECT_TRUE(stream.Elements().empty());
  stream.Add(u"b", u"2");
  EXPECT_EQ(Text(stream.NextName()), u"");  // Add does not move the cursor off the end
}

TEST(ToXMLStreamTest, SetTextReplacesTheTable) {
  ToXMLStream stream(u"<a>1</a>");
  // The old table is gone even when the new text is rejected.
  EXPECT_FALSE(stream.SetText(u"no tags"));
  EXPECT_TRUE(stream.Elements().empty());
  // The cast selects the pointer overload; a null pointer reads as empty text and succeeds.
  EXPECT_TRUE(stream.SetText(static_cast<const char16_t*>(nullptr)));
  EXPECT_TRUE(stream.Elements().empty());
  const ToXMLStream::String text(u"<x>y</x>");
  EXPECT_TRUE(stream.SetText(text));
  EXPECT_EQ(ElementsOf(stream), (Pairs{{u"x", u"y"}}));
}

// The argument belongs to the table being replaced, so SetText must not release the old text
// before it has finished reading it.
TEST(ToXMLStreamTest, SetTextWithATextOfItsOwnTable) {
  ToXMLStream stream(u"<m><x>1</x></m>");
  EXPECT_TRUE(stream.SetText(stream.Elements().begin()->second.text));
  EXPECT_EQ(ElementsOf(stream), (Pairs{{u"x", u"1"}}));
}

TEST(ToXMLStreamTest, NestedTextIsReadByASecondStream) {
  const ToXMLStream outer(u"<m><x>1</x></m>");
  // The result of Get lives until the end of this declaration, so the view stays valid while the
  // constructor reads it.
  const ToXMLStream inner(outer.Get(u"m").view());
  EXPECT_EQ(ElementsOf(inner), (Pairs{{u"x", u"1"}}));
}

// Malformed inputs of a megabyte: each reads what it can and returns (slow shapes would be seen in
// the benchmark; here the results are checked).
TEST(ToXMLStreamTest, HostileInputsReadWhatTheyCan) {
  constexpr size_t kMega = 1 << 20;
  const std::u16string huge(kMega, u'x');
  struct Case {
    const char* label;
    std::u16string input;
    bool result;
    Pairs elements;
  } cases[] = {
      {"only '<'", std::u16string(kMega, u'<'), false, {}},
      {"only '<' then '>'", std::u16string(kMega, u'<') + u">", true, {}},
      {"unterminated tags", Repeat(u"<a>", kMega / 3), true, {}},
      {"unterminated attribute tags",
       u"<a>1</a>" + Repeat(u"<b k='", kMega / 6),
       true,
       {{u"a", u"1"}}},
      {"'>' everywhere", u"<a>" + std::u16string(kMega, u'>'), true, {}},
      {"'>' between many elements", Repeat(u"<a>1</a>>", kMega / 9), true, {{u"a", u"1"}}},
      {"huge attribute text", u"<a k=\"" + huge + u" " + huge + u"\">v</a>", true, {{u"a", u"v"}}},
      {"huge text", u"<a>" + huge + u"</a>", true, {{u"a", huge}}},
  };
  for (const Case& c : cases) {
    ToXMLStream stream;
    EXPECT_EQ(stream.SetText(c.input), c.result) << c.label;
    EXPECT_EQ(ElementsOf(stream), c.elements) << c.label;
  }
  const ToXMLStream withAttribute(cases[6].input);
  EXPECT_EQ(AttributesOf(withAttribute, u"a"), (Pairs{{u"k", huge + u" " + huge}}));
}

}  // namespace
