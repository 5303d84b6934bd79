#include <gtest/gtest.h>

#include "scratch.h"
#include "sources/com.h"

namespace PlgCfg {
namespace {

// The first two Data4 bytes, FE DC, form the fourth group of the text and the other six form the
// last, so a swapped byte or field shows up in the comparison.
constexpr GUID kSample = {0x0123ABCDu, 0x4567u, 0x89EFu, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
constexpr std::u16string_view kSampleText = u"{0123ABCD-4567-89EF-FEDC-BA9876543210}";

TEST(GuidText, RegistryFormRoundTrips) {
  EXPECT_EQ(StringFromCLSID(kSample).view(), kSampleText);
  EXPECT_EQ(StringFromCLSID(GUID{}).view(), u"{00000000-0000-0000-0000-000000000000}");
  GUID parsed{};
  ASSERT_EQ(CLSIDFromString(kSampleText, &parsed), S_OK);
  EXPECT_EQ(parsed, kSample);
  // Parsing accepts lower-case digits, although the text produced above is upper case.
  ASSERT_EQ(CLSIDFromString(u"{0123abcd-4567-89ef-fedc-ba9876543210}", &parsed), S_OK);
  EXPECT_EQ(parsed, kSample);
}

TEST(GuidText, MalformedTextsLeaveTheGuidAlone) {
  for (std::u16string_view text : {
           u"", u"0123ABCD-4567-89EF-FEDC-BA9876543210", u"{0123ABCD-4567-89EF-FEDC-BA9876543210",
           u"{0123ABCD-4567-89EF-FEDC-BA98765432100}", u"{0123ABCD+4567-89EF-FEDC-BA9876543210}",
           u"{0123ABCD-4567-89EF-FEDCBA-9876543210}", u"{0123ABCG-4567-89EF-FEDC-BA9876543210}",
           u"(0123ABCD-4567-89EF-FEDC-BA9876543210)"}) {
    // Starting from the sample and not from zeros exposes a parser that clears its output on
    // failure.
    GUID guid = kSample;
    EXPECT_EQ(CLSIDFromString(text, &guid), kClassStringError) << StringBase(text).toUtf8();
    EXPECT_EQ(guid, kSample);
  }
}

TEST(GuidCreation, RandomVersionFour) {
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(a == b);
  for (const GUID& guid : {a, b}) {
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
  }
  EXPECT_EQ(CoCreateGuid(nullptr), E_FAIL);
}

TEST(ClassFromProgId, RegistryLookupAndBracedText) {
  zol::test::Scratch scratch;
  scratch.UseRegistry(
      u"[HKEY_CLASSES_ROOT\\Orv.Viewer.1\\CLSID]\r\n@=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}\"\r\n"
      u"[HKEY_CLASSES_ROOT\\Orv.Broken\\CLSID]\r\n@=\"not a guid\"\r\n"
      u"[HKEY_CLASSES_ROOT\\Orv.Number\\CLSID]\r\n@=dword:00000001\r\n"
      u"[HKEY_CLASSES_ROOT\\Orv.NoValue\\CLSID]\r\n\"other\"=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}\"\r\n");
  GUID guid{};
  EXPECT_EQ(CLSIDFromProgID(StringBase(u"orv.viewer.1"), &guid), S_OK);
  EXPECT_EQ(guid, kSample);
  guid = GUID{};
  EXPECT_EQ(CLSIDFromProgID(StringBase(kSampleText), &guid), S_OK);
  EXPECT_EQ(guid, kSample);
  struct Case {
    std::u16string_view progId;
    HRESULT result;
  };
  const Case failures[] = {
      {u"Orv.Missing", kClassNotRegistered}, {u"Orv.Broken", kClassNotRegistered},
      {u"Orv.Number", kClassNotRegistered},  {u"Orv.NoValue", kClassNotRegistered},
      {u"", kClassNotRegistered},            {u"{not-a-guid}", kClassStringError},
  };
  for (const Case& c : failures) {
    GUID untouched{};
    EXPECT_EQ(CLSIDFromProgID(StringBase(c.progId), &untouched), c.result) << StringBase(c.progId).toUtf8();
    EXPECT_EQ(untouched, GUID{});
  }
}

}  // namespace
}  // namespace PlgCfg
