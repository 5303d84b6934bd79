/*
 * Checks GUID text conversion, random GUID creation and the lookup of a class by ProgID. The
 * conversion tests and the failing creation test start from or compare with one shared sample, so
 * a changed output shows at once. The lookup runs against registry text loaded into a scratch
 * environment, and its cases tell a malformed GUID text from a name that leads to no class.
 */
#include <gtest/gtest.h>

#include "scratch.h"
#include "sources/guid_services.h"

namespace PlgCfg {
namespace {

// All sixteen bytes differ, so a swapped byte or field changes the text. The first three fields
// print as numbers and the last eight bytes in order, with a dash after the second.
constexpr GUID kSample = {
    0x0123ABCDu, 0x4567u, 0x89EFu, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
constexpr std::u16string_view kSampleText = u"{0123ABCD-4567-89EF-FEDC-BA9876543210}";

TEST(GuidText, RegistryFormRoundTrips) {
  EXPECT_EQ(StringFromCLSID(kSample).view(), kSampleText);
  EXPECT_EQ(StringFromCLSID(GUID{}).view(), u"{00000000-0000-0000-0000-000000000000}");
  GUID parsed{};
  ASSERT_EQ(CLSIDFromString(kSampleText, &parsed), S_OK);
  EXPECT_EQ(parsed, kSample);
  // Hex digits are read in either case, although the text written above is upper case.
  ASSERT_EQ(CLSIDFromString(u"{0123abcd-4567-89ef-fedc-ba9876543210}", &parsed), S_OK);
  EXPECT_EQ(parsed, kSample);
}

TEST(GuidText, MalformedTextsLeaveTheGuidAlone) {
  for (std::u16string_view text :
       {u"", u"0123ABCD-4567-89EF-FEDC-BA9876543210", u"{0123ABCD-4567-89EF-FEDC-BA9876543210",
        u"{0123ABCD-4567-89EF-FEDC-BA98765432100}", u"{0123ABCD+4567-89EF-FEDC-BA9876543210}",
        u"{0123ABCD-4567-89EF-FEDCBA-9876543210}", u"{0123ABCG-4567-89EF-FEDC-BA9876543210}",
        u"(0123ABCD-4567-89EF-FEDC-BA9876543210)"}) {
    // Starting from the sample again for each text makes a half-done parse visible: fields stored
    // before the error would differ.
    GUID guid = kSample;
    EXPECT_EQ(CLSIDFromString(text, &guid), kClassStringError) << StringBase(text).toUtf8();
    EXPECT_EQ(guid, kSample);
  }
}

TEST(GuidCreation, RandomVersionFour) {
  zol::test::TestEnv env;
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(env, &a), S_OK);
  ASSERT_EQ(CoCreateGuid(env, &b), S_OK);
  EXPECT_FALSE(a == b);
  for (const GUID& guid : {a, b}) {
    // The version is the top four bits of Data3: 0x4ABC >> 12 is 4.
    EXPECT_EQ(guid.Data3 >> 12, 4);
    // The mask keeps the top two bits, which must be 10, so 0x80 to 0xBF pass.
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
  }
  EXPECT_EQ(CoCreateGuid(env, nullptr), E_FAIL);
}

TEST(GuidCreation, FailsWithoutRandomnessAndLeavesTheGuidAlone) {
  struct NoRandomEnv : zol::test::TestEnv {
    bool FillRandom(uint8_t*, size_t) override { return false; }
  } env;
  GUID guid = kSample;
  EXPECT_EQ(CoCreateGuid(env, &guid), E_FAIL);
  EXPECT_EQ(guid, kSample);
}

// Only a text both opened and closed by a brace is read as a GUID; everything else, a text that
// merely starts with a brace included, is a ProgID looked up in the registry.
TEST(ClassFromProgId, BracedTextIsAGuidAnyOtherIsLookedUp) {
  zol::test::Scratch scratch;
  // "{Orv.Braced}" is registered with a valid class, so its string error below proves that the
  // registry is not consulted for braced text.
  scratch.UseRegistry(
      u"[HKEY_CLASSES_ROOT\\Orv.Viewer.1\\CLSID]\r\n@=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}"
      u"\"\r\n"
      u"[HKEY_CLASSES_ROOT\\{Orv.Viewer\\CLSID]\r\n@=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}\"\r\n"
      u"[HKEY_CLASSES_ROOT\\Orv.Viewer}\\CLSID]\r\n@=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}\"\r\n"
      u"[HKEY_CLASSES_ROOT\\{\\CLSID]\r\n@=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}\"\r\n"
      u"[HKEY_CLASSES_ROOT\\{Orv.Braced}\\CLSID]\r\n@=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}"
      u"\"\r\n"
      u"[HKEY_CLASSES_ROOT\\Orv.Broken\\CLSID]\r\n@=\"not a guid\"\r\n"
      u"[HKEY_CLASSES_ROOT\\Orv.Number\\CLSID]\r\n@=dword:00000001\r\n"
      u"[HKEY_CLASSES_ROOT\\Orv.NoValue\\CLSID]\r\n"
      u"\"other\"=\"{0123ABCD-4567-89EF-FEDC-BA9876543210}\"\r\n");
  struct Case {
    std::u16string_view progId;
    HRESULT result;
  };
  const Case cases[] = {
      // GUID texts.
      {kSampleText, S_OK},
      {u"{0123abcd-4567-89ef-fedc-ba9876543210}", S_OK},
      {u"{not-a-guid}", kClassStringError},
      {u"{Orv.Braced}", kClassStringError},
      {u"{}", kClassStringError},
      // ProgIDs.
      {u"orv.viewer.1", S_OK},
      {u"{Orv.Viewer", S_OK},
      {u"Orv.Viewer}", S_OK},
      {u"{", S_OK},
      {u"{0123ABCD-4567-89EF-FEDC-BA9876543210", kClassNotRegistered},
      {u"Orv.Missing", kClassNotRegistered},
      {u"Orv.Broken", kClassNotRegistered},
      {u"Orv.Number", kClassNotRegistered},
      {u"Orv.NoValue", kClassNotRegistered},
      {u"", kClassNotRegistered},
  };
  for (const Case& c : cases) {
    GUID guid{};
    EXPECT_EQ(CLSIDFromProgID(scratch.env(), StringBase(c.progId), &guid), c.result)
        << StringBase(c.progId).toUtf8();
    // The output starts as the zero GUID and must still be zero after a failure.
    EXPECT_EQ(guid, c.result == S_OK ? kSample : GUID{}) << StringBase(c.progId).toUtf8();
  }
}

}  // namespace
}  // namespace PlgCfg
