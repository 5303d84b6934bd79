/*
 * Reads whole documents and compares the result code, the calls the recording client noted and the
 * parameter records with what is expected. Two tables drive the parameterized tests: DocumentTest
 * covers the calls a document causes and their order, ParameterTest the record built from one
 * `templateparameter`. The plain tests below them cover conversions of single values and documents
 * with several parameters or lists. Values are reported while the document is still being read, so
 * a read that fails later can already have made calls, and both outcomes have to be checked.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "documents.h"

namespace EasyPluginTest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// For texts that Document cannot make because it adds the usual root and closes it: another root,
// attributes on the root, a DTD, or end tags left out.
std::u16string Declared(std::u16string_view rest) {
  return std::u16string(kDeclaration) + std::u16string(rest);
}

// One document with its expected outcome. `result` and `calls` are independent: a failed read may
// have reported nothing, some values, or everything up to `end`.
struct DocumentCase {
  const char* name;
  std::u16string text;
  HRESULT result;
  // The calls in order, each as a label and the value. An empty list means that the client must
  // not be called at all, not even for the end.
  std::vector<std::string> calls;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DocumentCase. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }

class DocumentTest : public ::testing::TestWithParam<DocumentCase> {};

// Both checks are EXPECT, so a wrong result code still shows which calls were made. The comparison
// covers order and number, so an extra call fails the test as well as a missing one.
TEST_P(DocumentTest, ReportsItsValuesInOrder) {
  const DocumentCase& c = GetParam();
  const ReadOutcome read = Read(c.text);
  EXPECT_EQ(read.result, c.result);
  EXPECT_THAT(read.client.calls, ElementsAreArray(c.calls));
}

// Allows exactly one `programfilename` in the root and nothing else. A document that also has an
// `easypluginname` is well formed but not valid, which separates validation errors from syntax
// errors.
const std::u16string kDtd =
    u"<!DOCTYPE easypluginparameterization [<!ELEMENT easypluginparameterization (programfilename)>"
    u"<!ELEMENT programfilename (#PCDATA)>]>";

// The root name must match exactly, while its child names match in any letter case. Another root
// is read without error, yet causes no calls, not even `end`. Text collects across elements of the
// same name and is reported at each end tag, so `a` and then `b` give `file:a` and `file:ab`. The
// language is instead judged piece by piece: `Wiz` followed by a CDATA section `Graphon` gives 3
// and then 1. A validity error does not stop the calls; it only turns the result into E_FAIL, as
// InternalDtdBroken shows.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentTest,
    ::testing::Values(
        DocumentCase{"EmptyText", u"", E_FAIL, {}},
        DocumentCase{"NotXml", u"programfilename=a.vbs", E_FAIL, {}},
        DocumentCase{"NoDeclaration",
                     u"<easypluginparameterization><programfilename>a</programfilename></"
                     u"easypluginparameterization>",
                     E_FAIL,
                     {}},
        DocumentCase{"DeclarationAfterBlank",
                     u" " + Document(u"<programfilename>a</programfilename>"),
                     E_FAIL,
                     {}},
        DocumentCase{"DeclarationNamesEightBitEncoding",
                     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><easypluginparameterization/>",
                     E_FAIL,
                     {}},
        DocumentCase{"RootOnly", Document(u""), S_OK, {"end"}},
        DocumentCase{"VersionComesFirst",
                     Declared(u"<easypluginparameterization version=\" 2.1\"/>"),
                     S_OK,
                     {"version: 2.1", "end"}},
        DocumentCase{"OtherRoot",
                     Declared(u"<other version=\"1\"><programfilename>a</programfilename></other>"),
                     S_OK,
                     {}},
        DocumentCase{"RootInOtherLetterCase",
                     Declared(u"<EasyPluginParameterization><programfilename>a</programfilename></"
                              u"EasyPluginParameterization>"),
                     S_OK,
                     {}},
        DocumentCase{
            "ChildNamesInAnyLetterCase",
            Document(u"<ProgramFileName>a.vbs</ProgramFileName><EASYPLUGINNAME>N</EASYPLUGINNAME>"),
            S_OK,
            {"file:a.vbs", "name:N", "end"}},
        DocumentCase{
            "EveryValue",
            Document(
                u"<easypluginname>Demo</easypluginname><programlanguage>Graphon</programlanguage>"
                u"<programfilename>x.vbs</programfilename><lastexporttime>5</lastexporttime>"
                u"<templateparameters/>"),
            S_OK,
            {"name:Demo", "language:1", "file:x.vbs", "time:5", "parameters:0", "end"}},
        DocumentCase{"PrefixedNameIsAnotherName",
                     Document(u"<p:programfilename>a</p:programfilename>"),
                     S_OK,
                     {"end"}},
        DocumentCase{"UnknownElementHidesItsContent",
                     Document(u"<unknown a=\"1\"><programfilename>a</programfilename></unknown>"),
                     S_OK,
                     {"end"}},
        DocumentCase{"TextAroundUnknownElementStillCounts",
                     Document(u"<easypluginname>a<b>x</b>c</easypluginname>"),
                     S_OK,
                     {"name:ac", "end"}},
        DocumentCase{"WhiteSpaceKept",
                     Document(u"<programfilename> a\t</programfilename>"),
                     S_OK,
                     {"file: a\t", "end"}},
        DocumentCase{"EntitiesAndSectionsJoined",
                     Document(u"<easypluginname>a&amp;b<![CDATA[<c>]]></easypluginname>"),
                     S_OK,
                     {"name:a&b<c>", "end"}},
        DocumentCase{
            "CollectedTextIsNeverReset",
            Document(u"<programfilename>a</programfilename><programfilename>b</programfilename>"
                     u"<lastexporttime>1</lastexporttime><lastexporttime>2</lastexporttime>"),
            S_OK,
            {"file:a", "file:ab", "time:1", "time:12", "end"}},
        DocumentCase{"LanguageOfEachPiece",
                     Document(u"<programlanguage>Wiz<![CDATA[Graphon]]></programlanguage>"),
                     S_OK,
                     {"language:3", "language:1", "end"}},
        DocumentCase{"MissingEndTag",
                     Declared(u"<easypluginparameterization><programfilename>x</"
                              u"programfilename><easypluginname>y"),
                     E_FAIL,
                     {"file:x"}},
        DocumentCase{
            "MismatchedEndTag",
            Document(u"<programfilename>x</programfilename><easypluginname>y</programfilename>"),
            E_FAIL,
            {"file:x"}},
        DocumentCase{"InternalDtdSatisfied",
                     Declared(kDtd + u"<easypluginparameterization><programfilename>x</"
                                     u"programfilename></easypluginparameterization>"),
                     S_OK,
                     {"file:x", "end"}},
        DocumentCase{"InternalDtdBroken",
                     Declared(kDtd + u"<easypluginparameterization><easypluginname>n</"
                                     u"easypluginname><programfilename>x</programfilename></"
                                     u"easypluginparameterization>"),
                     E_FAIL,
                     {"name:n", "file:x", "end"}},
        DocumentCase{
            "InternalEntityExpanded",
            Declared(
                u"<!DOCTYPE easypluginparameterization [<!ELEMENT easypluginparameterization ANY>"
                u"<!ELEMENT easypluginname (#PCDATA)><!ENTITY co \"Acme\">]>"
                u"<easypluginparameterization><easypluginname>&co; by "
                u"&co;</easypluginname></easypluginparameterization>"),
            S_OK,
            {"name:Acme by Acme", "end"}},
        // A second declaration of the same attribute is only a warning.
        DocumentCase{
            "WarningsAlone",
            Declared(
                u"<!DOCTYPE easypluginparameterization [<!ELEMENT easypluginparameterization ANY>"
                u"<!ATTLIST easypluginparameterization version CDATA #IMPLIED>"
                u"<!ATTLIST easypluginparameterization version CDATA #IMPLIED>]>"
                u"<easypluginparameterization version=\"1\"/>"),
            S_OK,
            {"version:1", "end"}}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) {
      // Becomes part of the test name, so each case name must be unique and made of letters,
      // digits and underscores only.
      return std::string(info.param.name);
    });

// Entities that a document declares are bounded in how far they may expand, but predefined ones
// and character references must not count towards that. Each round adds two references that become
// `&` and `A`, so 500 rounds give a name of 1000 characters.
TEST(ReadParameterization, PredefinedEntitiesAreNotLimited) {
  std::u16string name;
  for (int i = 0; i < 500; ++i) name += u"&amp;&#65;";
  const ReadOutcome read = Read(Document(u"<easypluginname>" + name + u"</easypluginname>"));
  EXPECT_EQ(read.result, S_OK);
  // Stops here unless there are exactly two calls, the name and the end, because the next line
  // indexes the first.
  ASSERT_EQ(read.client.calls.size(), 2u);
  EXPECT_EQ(read.client.calls[0].size(), std::string("name:").size() + 1000);
}

// The text has to be the beginning of a keyword, not the other way round: `Jav` gives 2, but
// `JavaScripts` runs past the keyword and gives 0. Letter case and leading blanks count. Code 0 is
// both VBScript and the answer for text that matches nothing, so `VB` and `Python` look the same
// to the client.
TEST(ReadParameterization, LanguageKeywordsMatchByPrefix) {
  const struct {
    std::u16string_view text;
    int code;
  } cases[] = {{u"VBScript", 0}, {u"Graphon", 1},     {u"JavaScript", 2}, {u"Wizard", 3},
               {u"VB", 0},       {u"Jav", 2},         {u"Wiz", 3},        {u"G", 1},
               {u"vbscript", 0}, {u"JavaScripts", 0}, {u" Graphon", 0},   {u"Python", 0}};
  for (const auto& c : cases) {
    const ReadOutcome read =
        Read(Document(u"<programlanguage>" + std::u16string(c.text) + u"</programlanguage>"));
    // Each text arrives as a single piece, so there is one language call; text split by a CDATA
    // section would cause one per piece.
    EXPECT_THAT(read.client.calls, ElementsAre("language:" + std::to_string(c.code), "end"))
        << std::string(c.text.begin(), c.text.end());
  }
}

// Leading white space and a sign are accepted, and reading stops at the first character that is
// not a digit, so `12 34` gives 12 and `+7s` gives 7. Text without digits gives 0. A number out of
// range becomes the nearest 64-bit limit instead of wrapping round.
TEST(ReadParameterization, LastExportTimeReadsLikeTheRuntimeConversion) {
  const struct {
    std::u16string_view text;
    const char* seconds;
  } cases[] = {{u"3000000000", "3000000000"},
               {u"no digits", "0"},
               {u" \t-5", "-5"},
               {u"+7s", "7"},
               {u"12 34", "12"},
               {u"99999999999999999999", "9223372036854775807"},
               {u"-99999999999999999999", "-9223372036854775808"}};
  for (const auto& c : cases) {
    const ReadOutcome read =
        Read(Document(u"<lastexporttime>" + std::u16string(c.text) + u"</lastexporttime>"));
    EXPECT_THAT(read.client.calls, ElementsAre(std::string("time:") + c.seconds, "end"))
        << std::string(c.text.begin(), c.text.end());
  }
}

// The expected record of one `templateparameter`.
struct ParameterCase {
  const char* name;
  // Placed directly behind the tag name, so a value that is not empty must begin with a blank.
  std::u16string attributes;
  // The child elements in the order they are read. That order matters, because a later `type` can
  // overwrite what an earlier `required` has set.
  std::u16string content;
  // From here on the fields are the expected record. These views may only refer to string literals
  // or other text that outlives the cases.
  std::u16string_view parameterName;
  // 29 unless a `type` of the form `%number` supplies another code.
  int32_t typeCode;
  std::u16string_view typeName;
  // True to begin with. Besides `required` itself, a `type` element can change it.
  bool required;
  std::u16string_view defaultValue;
  // The type text when the parameter is interpreted or the type is a plain name; it stays empty
  // for `%` codes of parameters that are not interpreted, and for `filename`.
  std::u16string_view pluginType;
  // Filled only when `plugininterpreted` is exactly `true`; otherwise the element is ignored.
  std::u16string_view configFile;
};

void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }

class ParameterTest : public ::testing::TestWithParam<ParameterCase> {};

// The two ASSERT lines guard the access to the first record: after a failed read, or one without a
// record, the comparisons below would have nothing to look at.
TEST_P(ParameterTest, BuildsTheRecord) {
  const ParameterCase& c = GetParam();
  const ReadOutcome read = Read(ParameterDocument(c.content, c.attributes));
  ASSERT_EQ(read.result, S_OK);
  ASSERT_EQ(read.client.parameters.size(), 1u);
  const EasyPlugin::TemplateParamRec& p = read.client.parameters[0];
  EXPECT_EQ(p.name.view(), c.parameterName);
  EXPECT_EQ(p.typeCode, c.typeCode);
  EXPECT_EQ(p.typeName.view(), c.typeName);
  EXPECT_EQ(p.required, c.required);
  EXPECT_EQ(p.defaultValue.view(), c.defaultValue);
  EXPECT_EQ(p.pluginType.view(), c.pluginType);
  EXPECT_EQ(p.configFile.view(), c.configFile);
}

// The leading blank separates the attribute from the tag name that ParameterDocument puts before
// it.
const std::u16string kInterpreted = u" plugininterpreted=\"true\"";

// A `%` type sets `required` from the default value known at that moment. With the default `d`
// read first it becomes false; with the default read afterwards it stays true, and a later
// `required` element overrides either. A named type such as `string` puts the code back to 29 and
// makes the parameter required again, even after `required` was false. In an interpreted parameter
// the type text goes to the plug-in type alone, so `%5` leaves code, type name and `required` as
// they were. Names collect across elements, whereas the last piece of a default value replaces the
// ones before.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ParameterTest,
    ::testing::Values(
        //           name, attributes, content,                                          name, code,
        //           type name,   req,   default, plug-in, config
        ParameterCase{"Initial", u"", u"", u"", 29, u"", true, u"", u"", u""},
        ParameterCase{"FileNameType", u"", u"<type>filename</type>", u"", 29, u"filename", true,
                      u"", u"", u""},
        ParameterCase{"CodeWithoutDefault", u"", u"<type>%7</type>", u"", 7, u"%7", true, u"", u"",
                      u""},
        ParameterCase{"CodeAfterDefault", u"", u"<defaultvalue>d</defaultvalue><type>%7</type>",
                      u"", 7, u"%7", false, u"d", u"", u""},
        ParameterCase{"CodeBeforeDefault", u"", u"<type>%7</type><defaultvalue>d</defaultvalue>",
                      u"", 7, u"%7", true, u"d", u"", u""},
        ParameterCase{"RequiredAfterCodeOverrides", u"",
                      u"<defaultvalue>d</defaultvalue><type>%7</type><required>true</required>",
                      u"", 7, u"%7", true, u"d", u"", u""},
        ParameterCase{"CodeReadLikeTheRuntime", u"", u"<type>% -12abc</type>", u"", -12,
                      u"% -12abc", true, u"", u"", u""},
        ParameterCase{"CodeWithoutDigits", u"", u"<type>%</type>", u"", 0, u"%", true, u"", u"",
                      u""},
        ParameterCase{"CodeSaturates", u"", u"<type>%99999999999</type>", u"", 2147483647,
                      u"%99999999999", true, u"", u"", u""},
        ParameterCase{"NamedType", u"", u"<required>false</required><type>string</type>", u"", 29,
                      u"string", true, u"", u"string", u""},
        ParameterCase{"NamedTypeReplacesCode", u"", u"<type>%3</type><type>string</type>", u"", 29,
                      u"string", true, u"", u"string", u""},
        ParameterCase{"FileNameClearsPluginType", u"", u"<type>string</type><type>filename</type>",
                      u"", 29, u"filename", true, u"", u"", u""},
        ParameterCase{"InterpretedTypeAndConfigFile", kInterpreted,
                      u"<type>T</type><configfile>C</configfile>", u"", 29, u"", true, u"", u"T",
                      u"C"},
        ParameterCase{"InterpretedKeepsNameAndRequired", kInterpreted,
                      u"<required>false</required><type>%5</type>", u"", 29, u"", false, u"", u"%5",
                      u""},
        ParameterCase{"NotInterpretedIgnoresConfigFile", u"",
                      u"<type>T</type><configfile>C</configfile>", u"", 29, u"T", true, u"", u"T",
                      u""},
        ParameterCase{"InterpretedOnlyForExactTrue", u" plugininterpreted=\"TRUE\"",
                      u"<configfile>C</configfile>", u"", 29, u"", true, u"", u"", u""},
        ParameterCase{"InterpretedFalse", u" plugininterpreted=\"false\"",
                      u"<configfile>C</configfile>", u"", 29, u"", true, u"", u"", u""},
        ParameterCase{"RequiredFalse", u"", u"<required>false</required>", u"", 29, u"", false, u"",
                      u"", u""},
        ParameterCase{"RequiredWithBlankIgnored", u"",
                      u"<required>false</required><required> true</required>", u"", 29, u"", false,
                      u"", u"", u""},
        ParameterCase{"NameCollectedAcrossElements", u"", u"<name>a&amp;</name><Name>b</Name>",
                      u"a&b", 29, u"", true, u"", u"", u""},
        ParameterCase{"DefaultValueLastPieceWins", u"",
                      u"<defaultvalue>a<![CDATA[b]]></defaultvalue>", u"", 29, u"", true, u"b", u"",
                      u""},
        ParameterCase{"UnknownChildIgnored", u"", u"<group><name>x</name></group>", u"", 29, u"",
                      true, u"", u"", u""}),
    [](const ::testing::TestParamInfo<ParameterCase>& info) {
      // Gives names such as Parameters/ParameterTest.BuildsTheRecord/CodeSaturates, so that a
      // filter can pick out a single case.
      return std::string(info.param.name);
    });

// The first parameter is interpreted and has a default value; the second has neither, so whatever
// leaked from the first would show up in its record.
TEST(ReadParameterization, ParametersInDocumentOrderWithNothingCarriedOver) {
  const ReadOutcome read = Read(Document(
      u"<templateparameters>"
      u"<templateparameter "
      u"plugininterpreted=\"true\"><name>first</name><defaultvalue>d</defaultvalue></"
      u"templateparameter>"
      u"<templateparameter><name>second</name><configfile>c</configfile></templateparameter>"
      u"</templateparameters>"));
  // One call for the whole list, made once both parameters are complete, not one call per
  // parameter.
  EXPECT_THAT(read.client.calls, ElementsAre("parameters:2", "end"));
  ASSERT_EQ(read.client.parameters.size(), 2u);
  EXPECT_EQ(read.client.parameters[0].name.view(), u"first");
  EXPECT_EQ(read.client.parameters[1].name.view(), u"second");
  EXPECT_TRUE(read.client.parameters[1].defaultValue.empty());
  // The second parameter does have a `configfile`. It stays out of the record because
  // `plugininterpreted` held for the first parameter only.
  EXPECT_TRUE(read.client.parameters[1].configFile.empty());
}

// Each list is reported at its own end with all parameters so far, so the counts are 1 and then 2
// rather than 1 and 1. The second list is spelled in another letter case and still adds to the
// same records.
TEST(ReadParameterization, SecondParameterListAddsToTheFirst) {
  const ReadOutcome read =
      Read(Document(u"<templateparameters><templateparameter><name>a</name></templateparameter></"
                    u"templateparameters>"
                    u"<TemplateParameters><templateparameter><name>b</name></templateparameter></"
                    u"TemplateParameters>"));
  EXPECT_THAT(read.client.calls, ElementsAre("parameters:1", "parameters:2", "end"));
  ASSERT_EQ(read.client.parameters.size(), 2u);
  EXPECT_EQ(read.client.parameters[0].name.view(), u"a");
  EXPECT_EQ(read.client.parameters[1].name.view(), u"b");
}

// Unlike the list element around it, `templateparameter` must match in letter case and be a direct
// child of the list. The other spelling, the one nested in `group` and the loose text are all
// passed over without an error, and the list is still reported, with 0 parameters.
TEST(ReadParameterization, ParameterElementNameIsExactAndDirect) {
  const ReadOutcome read =
      Read(Document(u"<templateparameters><TemplateParameter><name>a</name></TemplateParameter>"
                    u"<group><templateparameter><name>b</name></templateparameter></group>text</"
                    u"templateparameters>"));
  EXPECT_THAT(read.client.calls, ElementsAre("parameters:0", "end"));
}

// Parameters reach the client at the end tag of their list. The text breaks off before that tag,
// so even the finished parameter `a` is not reported, and no `end` follows.
TEST(ReadParameterization, ParameterThatNeverEndedIsNotReported) {
  const ReadOutcome read = Read(
      Declared(u"<easypluginparameterization><templateparameters><templateparameter><name>a</name>"
               u"</templateparameter><templateparameter><name>b</name>"));
  EXPECT_EQ(read.result, E_FAIL);
  EXPECT_THAT(read.client.calls, IsEmpty());
}

}  // namespace
}  // namespace EasyPluginTest
