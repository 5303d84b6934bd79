// The seven INI operations of the configuration sources, on real files.

#include "sources/ini_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ini/ini_files.h"
#include "ini/transaction.h"
#include "ini_test_util.h"
#include "support/compare.h"
#include "support/utf8.h"
#include "test_env.h"

namespace PlgCfg::ini {
namespace {

using zol::test::ReadBytes;
using zol::test::WriteBytes;

// Texts and paths of the tests are UTF-8 on every system (a narrow StringBase is in the system
// code page, which on Windows is the ANSI one).
StringBase S(const char* utf8) { return StringBase(zol::support::DecodeUtf8(utf8)); }

class IniAccessTest : public ::testing::Test {
 protected:
  zol::test::TestEnv env_;
  zol::test::IniScratchFolder folder_;
  std::string path_ = folder_.File("s\xC3\xBC.ini");  // UTF-8 on disk, UTF-16 in the API
  StringBase file_ = S(path_.c_str());
};

TEST_F(IniAccessTest, ReadOfMissingFileIsEmptyAndCreatesNothing) {
  EXPECT_TRUE(ReadKey(env_, S("s"), S("k"), file_).empty());
  EXPECT_TRUE(SectionNames(env_, file_).empty());
  EXPECT_FALSE(SectionExists(env_, S("s"), file_, false));
  EXPECT_FALSE(FileExists(env_, file_));
  EXPECT_TRUE(DeleteSection(env_, S("s"), file_));
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(IniAccessTest, WrittenKeyReadsBackFromTheFileNamedInUtf16) {
  ASSERT_TRUE(WriteKey(env_, S("Sect"), S("key"), S("v\xE2\x82\xAC"), file_));
  EXPECT_TRUE(FileExists(env_, file_));
  EXPECT_EQ(ReadBytes(path_), "[Sect]\r\nkey=v\xE2\x82\xAC\r\n");
  EXPECT_EQ(ReadKey(env_, S("sect"), S("KEY"), file_).view(), u"v\u20AC");
  EXPECT_FALSE(WriteKey(env_, S("a]"), S("k"), S("v"), file_));
}

// No listing shows a section with a blank name, so none is written or renamed to.
TEST_F(IniAccessTest, BlankSectionNamesAreNeverWritten) {
  for (const char* blank : {"", " ", "  ", "\t", " \f "}) {
    EXPECT_FALSE(WriteKey(env_, S(blank), S("k"), S("v"), file_)) << "\"" << blank << "\"";
  }
  EXPECT_TRUE(folder_.Names().empty());
  WriteBytes(path_, "[a]\nk=1\n");
  EXPECT_FALSE(RenameSection(env_, S("a"), S(" "), file_));
  EXPECT_EQ(ReadBytes(path_), "[a]\nk=1\n");
}

// The system would take a path with a NUL character cut short at it, and so name another file.
TEST_F(IniAccessTest, PathWithANulCharacterNamesNoFile) {
  WriteBytes(path_, "[s]\nk=1\n");
  const StringBase cut = file_ + StringBase(u"\0.bak", 5);
  EXPECT_FALSE(FileExists(env_, cut));
  EXPECT_TRUE(ReadKey(env_, S("s"), S("k"), cut).empty());
  EXPECT_FALSE(WriteKey(env_, S("s"), S("k"), S("2"), cut));
  EXPECT_FALSE(DeleteSection(env_, S("s"), cut));
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  EXPECT_EQ(folder_.Names().size(), 1u);
}

TEST_F(IniAccessTest, SectionExistsExactOrByCollation) {
  WriteBytes(path_, "[Abc]\n");
  EXPECT_TRUE(SectionExists(env_, S("Abc"), file_, true));
  EXPECT_FALSE(SectionExists(env_, S("abc"), file_, true));
  EXPECT_TRUE(SectionExists(env_, S("abc"), file_, false));
  EXPECT_FALSE(SectionExists(env_, S("abd"), file_, false));
  // The file's index finds the first section of a folded name; another spelling further on, and
  // a name that only the collation takes as equal (with a soft hyphen, which collation ignores on
  // every system), are still found.
  WriteBytes(path_, "[abc]\n[Abc]\n[X\xC2\xADyz]\n");
  EXPECT_TRUE(SectionExists(env_, S("Abc"), file_, true));
  EXPECT_TRUE(SectionExists(env_, S("xyz"), file_, false));
  EXPECT_FALSE(SectionExists(env_, S("xyz"), file_, true));
}

TEST_F(IniAccessTest, LongListsSectionsAndValuesHaveNoLimit) {
  std::string bytes;
  for (int i = 0; i < 400; ++i)
    bytes += "[section" + std::to_string(1000 + i) + "]\r\n";  // 4,800 characters
  std::u16string longValue(70000, u'x');
  WriteBytes(path_, bytes);
  ASSERT_TRUE(WriteKey(env_, S("section1000"), S("long"), StringBase(longValue), file_));
  auto names = SectionNames(env_, file_);
  ASSERT_EQ(names.size(), 400u);
  EXPECT_EQ(names[399].view(), u"section1399");
  EXPECT_EQ(ReadKey(env_, S("section1000"), S("long"), file_).view(), longValue);
}

TEST_F(IniAccessTest, RenameKeepsPlaceKeysAndOrderWhateverTheSize) {
  std::string big = "[first]\r\na=1\r\n[old]\r\n";
  for (int i = 0; i < 40; ++i)
    big += "key" + std::to_string(i) + "=" + std::string(1000, 'v') + "\r\n";  // > 32,764
  big += "; note\r\n[last]\r\nz=1\r\n";
  WriteBytes(path_, big);
  ASSERT_TRUE(RenameSection(env_, S("OLD"), S("New"), file_));
  std::string expected = big;
  expected.replace(expected.find("[old]"), 5, "[New]");
  EXPECT_EQ(ReadBytes(path_), expected);
  EXPECT_FALSE(RenameSection(env_, S("old"), S("x"), file_));     // gone
  EXPECT_FALSE(RenameSection(env_, S("New"), S("LAST"), file_));  // taken
  EXPECT_TRUE(RenameSection(env_, S("New"), S("NEW"), file_));    // own name in other case
  EXPECT_EQ(ReadKey(env_, S("new"), S("key39"), file_).length(), 1000u);
}

TEST_F(IniAccessTest, DeleteSectionRemovesItsKeys) {
  WriteBytes(path_, "[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
  ASSERT_TRUE(DeleteSection(env_, S("A"), file_));
  EXPECT_TRUE(ReadKey(env_, S("a"), S("x"), file_).empty());
  EXPECT_EQ(ReadBytes(path_), "[b]\r\ny=2\r\n");
  EXPECT_TRUE(DeleteSection(env_, S("a"), file_));
}

TEST_F(IniAccessTest, StoresFileCreatedAsUtf16StaysUtf16) {
  ASSERT_TRUE(CreateFileWithBytes(env_, file_, "\xFF\xFE"));
  EXPECT_FALSE(CreateFileWithBytes(env_, file_, "\xFF\xFE"));
  ASSERT_TRUE(WriteKey(env_, S("store"), S("type"), S("csv"), file_));
  EXPECT_EQ(ReadBytes(path_), zol::test::Utf16(u"[store]\r\ntype=csv\r\n"));
  EXPECT_FALSE(CreateFileWithBytes(env_, S(folder_.File("none/x.ini").c_str()), "\xFF\xFE"));
}

}  // namespace
// A name the file's own matching does not find is looked up by its collation key: the same
// answer as comparing it with every section, in a file as read and in one a transaction edits.
TEST_F(IniAccessTest, SectionExistsAgreesWithTheCollationOverEverySection) {
  const char* sections[] = {"CSV", "caf\xC3\xA9", "a\001b", "\xCE\xA9mega", "\xE6\x97\xA5"};
  for (const char* section : sections)
    ASSERT_TRUE(WriteKey(env_, S(section), S("k"), S("v"), file_));
  const char* probes[] = {"csv",   "CAF\xC3\x89",  "cafe\xCC\x81", "ab",  "\xCF\x89MEGA",
                          "Omega", "\xE6\x97\xA5", "missing",      "caf", "a\001b"};
  const auto expectAgreement = [&] {
    const std::vector<StringBase> names = SectionNames(env_, file_);
    for (const char* probe : probes) {
      const bool walked = std::any_of(names.begin(), names.end(), [&](const StringBase& name) {
        return orv::plinth::CompareNoCase(name.view(), S(probe).view()) == 0;
      });
      EXPECT_EQ(SectionExists(env_, S(probe), file_, false), walked) << probe;
    }
  };
  expectAgreement();
  zol::ini::Transaction transaction(zol::ini::IniFiles::Of(env_));
  const zol::ini::Transaction::Scope active(&transaction);
  expectAgreement();
  ASSERT_TRUE(DeleteSection(env_, S("CSV"), file_));
  ASSERT_TRUE(WriteKey(env_, S("ab"), S("k"), S("v"), file_));
  ASSERT_TRUE(RenameSection(env_, S("caf\xC3\xA9"), S("Caf\xC3\xA9s"), file_));
  expectAgreement();
}

}  // namespace PlgCfg::ini
