// The seven INI operations of the configuration sources, on real files.

#include "sources/ini_access.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ini_test_util.h"

namespace PlgCfg::ini {
namespace {

using zol::test::ReadBytes;
using zol::test::WriteBytes;

StringBase S(const char* utf8) { return StringBase(utf8); }

class IniAccessTest : public ::testing::Test {
 protected:
  zol::test::ScratchFolder folder_;
  std::string path_ = folder_.File("s\xC3\xBC.ini");  // UTF-8 on disk, UTF-16 in the API
  StringBase file_ = S(path_.c_str());
};

TEST_F(IniAccessTest, ReadOfMissingFileIsEmptyAndCreatesNothing) {
  EXPECT_TRUE(ReadKey(S("s"), S("k"), file_).empty());
  EXPECT_TRUE(SectionNames(file_).empty());
  EXPECT_FALSE(SectionExists(S("s"), file_, false));
  EXPECT_FALSE(FileExists(file_));
  EXPECT_TRUE(DeleteSection(S("s"), file_));
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(IniAccessTest, WrittenKeyReadsBackFromTheFileNamedInUtf16) {
  ASSERT_TRUE(WriteKey(S("Sect"), S("key"), S("v\xE2\x82\xAC"), file_));
  EXPECT_TRUE(FileExists(file_));
  EXPECT_EQ(ReadBytes(path_), "[Sect]\r\nkey=v\xE2\x82\xAC\r\n");
  EXPECT_EQ(ReadKey(S("sect"), S("KEY"), file_).view(), u"v\u20AC");
  EXPECT_FALSE(WriteKey(S("a]"), S("k"), S("v"), file_));
}

// No listing shows a section with a blank name, so none is written or renamed to.
TEST_F(IniAccessTest, BlankSectionNamesAreNeverWritten) {
  for (const char* blank : {"", " ", "  ", "\t", " \f "}) {
    EXPECT_FALSE(WriteKey(S(blank), S("k"), S("v"), file_)) << "\"" << blank << "\"";
  }
  EXPECT_TRUE(folder_.Names().empty());
  WriteBytes(path_, "[a]\nk=1\n");
  EXPECT_FALSE(RenameSection(S(" "), S("a"), file_));
  EXPECT_EQ(ReadBytes(path_), "[a]\nk=1\n");
}

// The system would take a path with a NUL character cut short at it, and so name another file.
TEST_F(IniAccessTest, PathWithANulCharacterNamesNoFile) {
  WriteBytes(path_, "[s]\nk=1\n");
  const StringBase cut = file_ + StringBase(u"\0.bak", 5);
  EXPECT_FALSE(FileExists(cut));
  EXPECT_TRUE(ReadKey(S("s"), S("k"), cut).empty());
  EXPECT_FALSE(WriteKey(S("s"), S("k"), S("2"), cut));
  EXPECT_FALSE(DeleteSection(S("s"), cut));
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  EXPECT_EQ(folder_.Names().size(), 1u);
}

TEST_F(IniAccessTest, SectionExistsExactOrByCollation) {
  WriteBytes(path_, "[Abc]\n");
  EXPECT_TRUE(SectionExists(S("Abc"), file_, true));
  EXPECT_FALSE(SectionExists(S("abc"), file_, true));
  EXPECT_TRUE(SectionExists(S("abc"), file_, false));
  EXPECT_FALSE(SectionExists(S("abd"), file_, false));
  // The file's index finds the first section of a folded name; another spelling further on, and
  // a name that only the collation takes as equal (a full-width letter), are still found.
  WriteBytes(path_, "[abc]\n[Abc]\n[\xEF\xBC\xB8yz]\n");
  EXPECT_TRUE(SectionExists(S("Abc"), file_, true));
  EXPECT_TRUE(SectionExists(S("xyz"), file_, false));
  EXPECT_FALSE(SectionExists(S("xyz"), file_, true));
}

TEST_F(IniAccessTest, LongListsSectionsAndValuesHaveNoLimit) {
  std::string bytes;
  for (int i = 0; i < 400; ++i) bytes += "[section" + std::to_string(1000 + i) + "]\r\n";  // 4,800 characters
  std::u16string longValue(70000, u'x');
  WriteBytes(path_, bytes);
  ASSERT_TRUE(WriteKey(S("section1000"), S("long"), StringBase(longValue), file_));
  auto names = SectionNames(file_);
  ASSERT_EQ(names.size(), 400u);
  EXPECT_EQ(names[399].view(), u"section1399");
  EXPECT_EQ(ReadKey(S("section1000"), S("long"), file_).view(), longValue);
}

TEST_F(IniAccessTest, RenameKeepsPlaceKeysAndOrderWhateverTheSize) {
  std::string big = "[first]\r\na=1\r\n[old]\r\n";
  for (int i = 0; i < 40; ++i) big += "key" + std::to_string(i) + "=" + std::string(1000, 'v') + "\r\n";  // > 32,764
  big += "; note\r\n[last]\r\nz=1\r\n";
  WriteBytes(path_, big);
  ASSERT_TRUE(RenameSection(S("New"), S("OLD"), file_));
  std::string expected = big;
  expected.replace(expected.find("[old]"), 5, "[New]");
  EXPECT_EQ(ReadBytes(path_), expected);
  EXPECT_FALSE(RenameSection(S("x"), S("old"), file_));     // gone
  EXPECT_FALSE(RenameSection(S("LAST"), S("New"), file_));  // taken
  EXPECT_TRUE(RenameSection(S("NEW"), S("New"), file_));    // own name in other case
  EXPECT_EQ(ReadKey(S("new"), S("key39"), file_).length(), 1000u);
}

TEST_F(IniAccessTest, DeleteSectionRemovesItsKeys) {
  WriteBytes(path_, "[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
  ASSERT_TRUE(DeleteSection(S("A"), file_));
  EXPECT_TRUE(ReadKey(S("a"), S("x"), file_).empty());
  EXPECT_EQ(ReadBytes(path_), "[b]\r\ny=2\r\n");
  EXPECT_TRUE(DeleteSection(S("a"), file_));
}

TEST_F(IniAccessTest, StoresFileCreatedAsUtf16StaysUtf16) {
  ASSERT_TRUE(CreateFileWithBytes(file_, "\xFF\xFE"));
  EXPECT_FALSE(CreateFileWithBytes(file_, "\xFF\xFE"));
  ASSERT_TRUE(WriteKey(S("store"), S("type"), S("csv"), file_));
  EXPECT_EQ(ReadBytes(path_), zol::test::Utf16(u"\r\n[store]\r\ntype=csv\r\n"));
  EXPECT_FALSE(CreateFileWithBytes(S(folder_.File("none/x.ini").c_str()), "\xFF\xFE"));
}

}  // namespace
}  // namespace PlgCfg::ini
