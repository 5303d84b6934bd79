/*
 * Checks how registry export text becomes keys and values that can be looked up, and how a key is
 * opened through an environment. Helpers build the exported file as bytes in memory,
 * ParseRegistryExport turns it into a RegistryContents, and the tests query that with FindKey and
 * FindValue. A parameterised suite covers the value formats; separate tests cover key structure,
 * removal lines, text extraction and malformed input. The last test goes through OpenRegistryKey
 * instead, where an environment variable names the file and the result is an error code.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "registry/registry.h"
#include "registry/registry_file.h"
#include "scratch.h"

namespace zol::registry {
namespace {

using test::Utf16Le;

// Puts the version 5 header and its blank line in front, so a case spells out just the key and
// value lines. The whole text is then encoded as UTF-16 with the low byte first.
std::string Unicode(std::u16string_view body) {
  return Utf16Le(std::u16string(u"Windows Registry Editor Version 5.00\r\n\r\n") +
                 std::u16string(body));
}

// Gives the raw bytes a string value should hold, with nothing in front: "%A%" becomes 25 00 41 00
// 25 00. The terminating zero is not added, so a case that expects one appends it.
std::string WideData(std::u16string_view text) { return Utf16Le(text, false); }

// The key and value names are views and must refer to storage that outlives the test run, as the
// literals below do. The file and data are owned strings because both can contain zero bytes.
struct ValueCase {
  const char* name;
  std::string file;
  RegistryRoot root;
  std::u16string_view key;
  std::u16string_view value;
  uint32_t type;
  std::string data;
  // googletest finds this by argument lookup and prints the short name in place of the file's
  // bytes.
  friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }
};

class RegistryValueTest : public ::testing::TestWithParam<ValueCase> {};

// The ASSERT checks end the test at a missing key or value, before the null pointer would be used.
TEST_P(RegistryValueTest, ReadsValue) {
  const ValueCase& c = GetParam();
  RegistryContents contents = ParseRegistryExport(c.file);
  const RegistryKeyData* key = contents.FindKey(c.root, c.key);
  ASSERT_NE(key, nullptr);
  const RegistryValue* value = key->FindValue(c.value);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->type, c.type);
  EXPECT_EQ(value->data, c.data);
}

// The file spells SOFTWARE in capitals while the cases look up Software or software, so each
// lookup also checks that case is ignored.
const std::u16string kZolKey = u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvelle\\Common\\ZOL]\r\n";

// Expected binary data is built with an explicit length, since a plain literal would end at its
// first zero byte. The dword 0000012a is stored low byte first as 2a 01 00 00. The multi-string's
// ten bytes are a, zero, b, zero and a closing zero, two bytes each. Under the REGEDIT4 header the
// four bytes 25,41,25,00 are one per character and must be widened to eight. Case names become
// test names, so they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, RegistryValueTest,
    ::testing::Values(
        ValueCase{"string_with_escapes",
                  Unicode(kZolKey + u"\"pluginDirEx\"=\"C:\\\\Plug ins\\\\ \\\"x\\\"\"\r\n"),
                  RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common\\ZOL", u"pluginDirEx",
                  kRegSz, WideData(std::u16string(u"C:\\Plug ins\\ \"x\"") + u'\0')},
        ValueCase{
            "expand_string_kept_unexpanded",
            Unicode(kZolKey +
                    u"\"pluginDirEx\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,2f,00,70,00,\\\r\n"
                    u"  00,00\r\n"),
            RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common\\ZOL", u"PLUGINDIREX",
            kRegExpandSz, WideData(std::u16string(u"%HOME%/p") + u'\0')},
        ValueCase{"dword", Unicode(kZolKey + u"\"Count\"=dword:0000012a\r\n"),
                  RegistryRoot::LocalMachine, u"software\\orvelle\\common\\zol", u"count",
                  kRegDword, std::string("\x2a\x01\x00\x00", 4)},
        ValueCase{"binary_over_three_lines",
                  Unicode(kZolKey + u"\"Blob\"=hex:01,02,\\\r\n  03,\\\r\n  ff\r\n"),
                  RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common\\ZOL", u"Blob",
                  kRegBinary, std::string("\x01\x02\x03\xff", 4)},
        ValueCase{"multi_string",
                  Unicode(kZolKey + u"\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"),
                  RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common\\ZOL", u"List",
                  kRegMultiSz, std::string("a\0\0\0b\0\0\0\0\0", 10)},
        ValueCase{
            "default_value_and_short_root",
            Unicode(
                u"[HKCR\\My.Viewer\\CLSID]\r\n@=\"{00000000-0000-0000-0000-000000000001}\"\r\n"),
            RegistryRoot::ClassesRoot, u"my.viewer\\clsid", u"", kRegSz,
            WideData(std::u16string(u"{00000000-0000-0000-0000-000000000001}") + u'\0')},
        ValueCase{
            "eight_bit_file_with_8_bit_expand_data",
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvelle]\n\"Dir\"=hex(2):25,41,25,00\n",
            RegistryRoot::CurrentUser, u"Software\\Orvelle", u"Dir", kRegExpandSz,
            WideData(std::u16string(u"%A%") + u'\0')},
        ValueCase{"utf8_string_in_eight_bit_file",
                  "REGEDIT4\r\n[HKEY_USERS\\S-1\\Software]\r\n\"Name\"=\"Gr\xC3\xBC\xC3\x9F\"\r\n",
                  RegistryRoot::Users, u"S-1\\Software\\", u"name", kRegSz,
                  WideData(std::u16string(u"Gr\u00FC\u00DF") + u'\0')},
        ValueCase{"later_line_replaces_earlier",
                  Unicode(kZolKey + u"\"A\"=\"1\"\r\n" + kZolKey + u"\"a\"=\"2\"\r\n"),
                  RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common\\ZOL", u"A", kRegSz,
                  WideData(std::u16string(u"2") + u'\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// One key line is enough to make its parents exist, and an empty path stands for the root itself.
TEST(RegistryKeys, AncestorsExistRootsAreSeparate) {
  RegistryContents contents = ParseRegistryExport(Unicode(kZolKey + u"\"A\"=\"1\"\r\n"));
  EXPECT_NE(contents.FindKey(RegistryRoot::LocalMachine, u"Software"), nullptr);
  EXPECT_NE(contents.FindKey(RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common"), nullptr);
  EXPECT_NE(contents.FindKey(RegistryRoot::LocalMachine, u""), nullptr);
  EXPECT_EQ(contents.FindKey(RegistryRoot::CurrentUser, u"Software\\Orvelle\\Common\\ZOL"),
            nullptr);
  // Names must match whole: ZOLX is not found through its prefix ZOL.
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"Software\\Orvelle\\Common\\ZOLX"),
            nullptr);
  // A leading or doubled backslash finds nothing, although the table above accepts a trailing one.
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"\\Software"), nullptr);
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"Software\\\\Orvelle"), nullptr);
}

// Lines take effect in file order, and removing a key removes its subkeys too, so A and A\B go
// while C stays.
TEST(RegistryKeys, RemovalLinesTakeBackWhatCameBefore) {
  RegistryContents contents = ParseRegistryExport(Unicode(
      u"[HKLM\\Software\\A\\B]\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"y\"=-\r\n[HKLM\\Software\\C]\r\n"
      u"[-HKLM\\Software\\A]\r\n"));
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"Software\\A"), nullptr);
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"Software\\A\\B"), nullptr);
  EXPECT_NE(contents.FindKey(RegistryRoot::LocalMachine, u"Software\\C"), nullptr);
  // A sibling whose name starts with the removed one sorts between it and its subkeys.
  contents = ParseRegistryExport(Unicode(
      u"[HKLM\\S\\A]\r\n[HKLM\\S\\A B]\r\n[HKLM\\S\\A\\C]\r\n[HKLM\\S\\A-]\r\n[-HKLM\\S\\A]\r\n"));
  // Space (0x20) and '-' (0x2D) come before the backslash (0x5C), giving the order A, "A B", "A-",
  // "A\C". Removal must neither stop at the first sibling, which would leave A\C, nor take
  // everything that starts with A.
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"S\\A"), nullptr);
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"S\\A\\C"), nullptr);
  EXPECT_NE(contents.FindKey(RegistryRoot::LocalMachine, u"S\\A B"), nullptr);
  EXPECT_NE(contents.FindKey(RegistryRoot::LocalMachine, u"S\\A-"), nullptr);
}

// With 20,000 levels below Software, code that recursed once per level would nest that many calls
// here.
TEST(RegistryKeys, DeepKeyMakesEveryAncestorExist) {
  std::u16string path = u"Software";
  for (int i = 0; i < 20000; ++i) path += u"\\k";
  RegistryContents contents =
      ParseRegistryExport(Unicode(u"[HKLM\\" + path + u"]\r\n\"v\"=\"1\"\r\n"));
  const RegistryKeyData* deepest = contents.FindKey(RegistryRoot::LocalMachine, path);
  ASSERT_NE(deepest, nullptr);
  EXPECT_NE(deepest->FindValue(u"V"), nullptr);
  // "Software" is 8 characters and each level adds 2, so this cuts the path cleanly after level
  // 9,999.
  const RegistryKeyData* middle =
      contents.FindKey(RegistryRoot::LocalMachine, path.substr(0, 8 + 2 * 9999));
  ASSERT_NE(middle, nullptr);
  // An ancestor created on the way to a deeper key exists but holds no values.
  EXPECT_TRUE(middle->values.empty());
  EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, path + u"\\k"), nullptr);
}

// A known root that is not kept is skipped together with its values and does not spoil the file,
// unlike the unknown HKEY_NOWHERE further down. Spaces around key lines, names and the equals sign
// are accepted.
TEST(RegistryKeys, OtherRootsAreSkippedCommentsIgnored) {
  RegistryContents contents = ParseRegistryExport(
      Unicode(u"; exported\r\n[HKEY_CURRENT_CONFIG\\System]\r\n\"x\"=\"1\"\r\n\r\n  [HKCU\\K]  "
              u"\r\n  \"v\" = \"w\"\r\n"));
  const RegistryKeyData* key = contents.FindKey(RegistryRoot::CurrentUser, u"K");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->FindValue(u"v"), nullptr);
  EXPECT_EQ(RegistryValueText(*key->FindValue(u"v")), u"w");
}

TEST(RegistryValueText, StopsAtZeroOrStoredLength) {
  // The explicit length 5 keeps the inner zero and what follows it, so the data is ten bytes and
  // the text ends after the second character.
  EXPECT_EQ(RegistryValueText({u"", kRegSz, WideData(std::u16string(u"ab\0cd", 5))}), u"ab");
  // Seven bytes hold three whole characters and one left over; the odd byte is dropped, not read
  // as a fourth character.
  EXPECT_EQ(RegistryValueText({u"", kRegSz, WideData(u"abc") + "\x64"}), u"abc");
  EXPECT_EQ(RegistryValueText({u"", kRegSz, ""}), u"");
}

// Each of these files is malformed somewhere after a good key; the whole file reads as empty.
TEST(RegistryMalformed, WholeFileReadsAsEmpty) {
  // Placed ahead of most of the errors, so a parser that kept what it had read up to the bad line
  // would fail the test.
  const std::u16string good = u"[HKLM\\Software\\Good]\r\n\"v\"=\"1\"\r\n";
  // The dword cases have nine digits and none; the hex cases have a non-digit, three digits and an
  // unclosed type. In the last entry the literal "W\0" adds just the W, because it is read as a C
  // string, which leaves three bytes: the mark and half a character.
  const std::string files[] = {
      "",
      Utf16Le(u"Windows Registry Editor Version 4.00\r\n" + good),
      std::string("Windows Registry Editor Version 5.00\r\n") +
          "[HKLM\\Software\\Good]\r\n\"v\"=\"1\"\r\nbad line\r\n",
      Utf16Le(good),  // no header
      Unicode(good + u"[HKLM\\Software\\Open\r\n"),
      Unicode(good + u"\"w\"=\"unterminated\r\n"),
      Unicode(good + u"\"w\"=\"1\" trailing\r\n"),
      Unicode(good + u"\"w\"=dword:123456789\r\n"),
      Unicode(good + u"\"w\"=dword:\r\n"),
      Unicode(good + u"\"w\"=hex:1g\r\n"),
      Unicode(good + u"\"w\"=hex:123\r\n"),
      Unicode(good + u"\"w\"=hex(2:00\r\n"),
      Unicode(good + u"\"w\"=hex:00,\\\r\n"),  // continuation at the end of the file
      Unicode(good + u"\"w\"\r\n"),
      Unicode(good + u"\"w\"=string\r\n"),
      Unicode(good + u"[HKEY_NOWHERE\\x]\r\n"),
      Unicode(good + u"[HKLM\\a\\\\b]\r\n"),
      Unicode(u"\"v\"=\"value before any key\"\r\n" + good),
      std::string("\xFF\xFE") + "W\0",  // an odd, cut header
  };
  for (const std::string& file : files) {
    RegistryContents contents = ParseRegistryExport(file);
    // PrintToString escapes the zero and control bytes, so a failure shows which file it was.
    EXPECT_TRUE(contents.empty()) << ::testing::PrintToString(file);
    EXPECT_EQ(contents.FindKey(RegistryRoot::LocalMachine, u"Software\\Good"), nullptr);
  }
}

// The same environment is queried before and after its registry changes, so a result remembered
// from an earlier call would fail here.
TEST(RegistryOpen, ReadsTheFileNamedByTheEnvironmentEachTime) {
  test::Scratch scratch;
  test::TestEnv& env = scratch.env();
  RegistryKeyData key;
  EXPECT_EQ(OpenRegistryKey(env, RegistryRoot::LocalMachine, u"Software\\Orvelle", false, {}, key),
            ENOENT);
  scratch.UseRegistry(u"[HKLM\\Software\\Orvelle]\r\n\"v\"=\"1\"\r\n");
  ASSERT_EQ(OpenRegistryKey(env, RegistryRoot::LocalMachine, u"Software\\Orvelle", false, {}, key),
            0);
  EXPECT_NE(key.FindValue(u"v"), nullptr);
  // The key was opened just above, so EACCES comes from passing true as the fourth argument, not
  // from a missing key.
  EXPECT_EQ(OpenRegistryKey(env, RegistryRoot::LocalMachine, u"Software\\Orvelle", true, {}, key),
            EACCES);
  // A server name gives its own code, distinct from ENOENT, even though the key exists locally.
  EXPECT_EQ(
      OpenRegistryKey(env, RegistryRoot::LocalMachine, u"Software\\Orvelle", false, u"server", key),
      kRegistryNoRemote);
  // Each environment reads the file its own variable names; without one, or with it empty, the
  // registry is empty (only the roots exist).
  test::TestEnv other;
  EXPECT_EQ(
      OpenRegistryKey(other, RegistryRoot::LocalMachine, u"Software\\Orvelle", false, {}, key),
      ENOENT);
  // A root opens even when no file is named, while any key below it gives ENOENT.
  EXPECT_EQ(OpenRegistryKey(other, RegistryRoot::LocalMachine, u"", false, {}, key), 0);
  other.SetVariable("ZOL_REGISTRY_FILE", "");
  EXPECT_EQ(
      OpenRegistryKey(other, RegistryRoot::LocalMachine, u"Software\\Orvelle", false, {}, key),
      ENOENT);
  // Passing nullopt unsets the variable, and the key that opened earlier must be gone on the next
  // call.
  env.SetVariable("ZOL_REGISTRY_FILE", std::nullopt);
  EXPECT_EQ(OpenRegistryKey(env, RegistryRoot::LocalMachine, u"Software\\Orvelle", false, {}, key),
            ENOENT);
  EXPECT_EQ(OpenRegistryKey(env, RegistryRoot::LocalMachine, u"", false, {}, key), 0);
}

}  // namespace
}  // namespace zol::registry
