#include "driver/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/nice_description_method.h"

namespace {

using DcPluginLib::ToDispatch;
using orv::plinth::StringBase;

constexpr int32_t kUntouched = -5;

std::u16string Text(const StringBase& s) { return std::u16string(s.view()); }

struct Methods {
  // The brackets show how often and on what text the method ran: two runs on abc leave [[abc]].
  int32_t Echo(StringBase& text) {
    text = u"[" + text + u"]";
    return 7;
  }
  int32_t Replace(StringBase& text) {
    text = u"replaced";
    return 0;
  }
  int32_t Nice(StringBase& text) { return PLUGIN::WriteNiceDescription(text); }
};

class DispatchTest : public testing::Test {
 protected:
  DispatchTest() {
    dispatch.Register(u"Echo", &methods, &Methods::Echo);
    dispatch.Register(PLUGIN::kNiceDescriptionMethod, &methods, &Methods::Nice);
  }
  // Declared before dispatch, so it is destroyed after the table that was given its address.
  Methods methods;
  ToDispatch dispatch;
};

TEST_F(DispatchTest, DispatchRunsTheMethodAndStoresItsCode) {
  StringBase text(u"abc");
  int32_t status = kUntouched;
  EXPECT_TRUE(dispatch.Dispatch(u"Echo", text, &status));
  EXPECT_EQ(Text(text), u"[abc]");
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(dispatch.Dispatch(u"eCHO", text, nullptr));  // names ignore case; no status to write
  EXPECT_EQ(Text(text), u"[[abc]]");
}

TEST_F(DispatchTest, UnknownNameTouchesNothing) {
  StringBase text(u"abc");
  int32_t status = kUntouched;
  // Ech is a prefix of the registered Echo, so a lookup that accepted partial names would fail
  // here.
  EXPECT_FALSE(dispatch.Dispatch(u"Ech", text, &status));
  EXPECT_FALSE(dispatch.Dispatch(u"", text, &status));
  EXPECT_EQ(Text(text), u"abc");
  EXPECT_EQ(status, kUntouched);
}

TEST_F(DispatchTest, RegisteringANameAgainReplacesItsMethod) {
  dispatch.Register(u"ECHO", &methods, &Methods::Replace);
  StringBase text(u"abc");
  int32_t status = kUntouched;
  EXPECT_TRUE(dispatch.Dispatch(u"echo", text, &status));
  EXPECT_EQ(Text(text), u"replaced");
  EXPECT_EQ(status, 0);  // a code of 0 is written as well
}

TEST_F(DispatchTest, NullObjectOrMethodRegistersNothing) {
  // A bare nullptr has no pointee type to deduce the class from, so the class is named explicitly.
  dispatch.Register<Methods>(u"NoObject", nullptr, &Methods::Echo);
  dispatch.Register<Methods>(u"NoMethod", &methods, nullptr);
  dispatch.Register<Methods>(u"Echo", nullptr, &Methods::Replace);  // keeps the method it has
  StringBase text(u"x");
  EXPECT_FALSE(dispatch.Dispatch(u"NoObject", text, nullptr));
  EXPECT_FALSE(dispatch.Dispatch(u"NoMethod", text, nullptr));
  EXPECT_TRUE(dispatch.Dispatch(u"Echo", text, nullptr));
  // Had the call with the null object replaced the entry, the text would now be "replaced".
  EXPECT_EQ(Text(text), u"[x]");
}

struct RequestCase {
  const char* label;
  std::u16string request;
  bool handled;
  std::u16string after;
  int32_t status;
};

const std::u16string kNiceResponse =
    u"<method><NiceDescriptionGetresponse><nicename>Nice description</nicename><nicenamelong>Enter "
    u"a "
    u"long nice desription here</nicenamelong></NiceDescriptionGetresponse></method>";

const RequestCase kRequestCases[] = {
    {"nice description", u"<method><NiceDescriptionGet></NiceDescriptionGet></method>", true,
     kNiceResponse, 0},
    {"nice description ignores its parameters",
     u"<method><NiceDescriptionGet>x</NiceDescriptionGet></method>", true, kNiceResponse, 0},
    {"response carries the request's spelling", u"<method><echo> a b </echo></method>", true,
     u"<method><echoresponse>[a b]</echoresponse></method>", 7},
    {"result is placed unescaped", u"<method><Echo><x>1</x></Echo></method>", true,
     u"<method><Echoresponse>[<x>1</x>]</Echoresponse></method>", 7},
    {"first name in table order is the method", u"<method><Zeta>1</Zeta><Echo>2</Echo></method>",
     true, u"<method><Echoresponse>[2]</Echoresponse></method>", 7},
    // Table order is by code unit: 'Z' comes before 'e'.
    {"table order is case-sensitive", u"<method><echo>2</echo><Zeta>1</Zeta></method>", false, u"1",
     kUntouched},
    {"unknown method leaves its parameters", u"<method><Unknown>abc</Unknown></method>", false,
     u"abc", kUntouched},
    {"method text without element", u"<method>abc</method>", false, u"", kUntouched},
    {"no method element", u"<other>x</other>", false, u"<other>x</other>", kUntouched},
    {"empty method element", u"<method></method>", false, u"<method></method>", kUntouched},
    {"method element name is case-sensitive", u"<Method><Echo>1</Echo></Method>", false,
     u"<Method><Echo>1</Echo></Method>", kUntouched},
    {"not tagged", u"NiceDescriptionGet", false, u"NiceDescriptionGet", kUntouched},
    {"empty request", u"", false, u"", kUntouched},
};

class Requests : public DispatchTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(Requests, HandleRequest) {
  const RequestCase& c = GetParam();
  StringBase request(c.request);
  int32_t status = kUntouched;
  EXPECT_EQ(dispatch.HandleRequest(request, &status), c.handled);
  EXPECT_EQ(Text(request), c.after);
  EXPECT_EQ(status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Requests, testing::ValuesIn(kRequestCases),
                         [](const testing::TestParamInfo<RequestCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
