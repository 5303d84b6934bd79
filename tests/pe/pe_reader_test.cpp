#include <gtest/gtest.h>

#include "fault_env.h"
#include "pe/module_file.h"
#include "pe/pe_resources.h"
#include "pe/pe_version.h"
#include "pe_writer.h"
#include "scratch.h"

namespace zol::pe {
namespace {

namespace fs = std::filesystem;
using test::FixtureDir;
using test::ReadFile;

std::optional<std::string> Find(std::string_view image, std::u16string_view type, uint16_t id) {
  std::optional<std::string_view> found = FindPeResource(image, ResourceType::FromText(type), id);
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::u16string VersionOf(std::string_view image) {
  std::optional<std::string_view> block =
      FindPeResource(image, ResourceType::Numeric(kResourceTypeVersion), 1);
  return block ? ReadProductVersion(*block) : std::u16string();
}

// Modules linked by the independent toolchain (tests/fixtures/pe/rebuild.sh), in both formats.
class ToolchainModuleTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string image_ = ReadFile(FixtureDir() / GetParam());
};

TEST_P(ToolchainModuleTest, FindsResourcesByNameNumberAndType) {
  ASSERT_FALSE(image_.empty());
  std::string stp = ReadFile(FixtureDir() / "default.stp");
  std::string ico = ReadFile(FixtureDir() / "tiny.ico");
  // The compiler stored the type names in capitals; they match in any case.
  EXPECT_EQ(Find(image_, u"stpfile", 201), stp);
  EXPECT_EQ(Find(image_, u"STPFILE", 201), stp);
  EXPECT_EQ(Find(image_, u"IcoFile", 301), ico);
  EXPECT_EQ(Find(image_, u"#10", 7), stp);  // RT_RCDATA by number
  EXPECT_EQ(Find(image_, u"stpfile", 202), std::nullopt);
  EXPECT_EQ(Find(image_, u"icofile", 201), std::nullopt);
  EXPECT_EQ(Find(image_, u"#11", 7), std::nullopt);
  EXPECT_EQ(Find(image_, u"10", 7), std::nullopt);  // a name, not the number
  EXPECT_EQ(Find(image_, u"", 201), std::nullopt);
}

TEST_P(ToolchainModuleTest, ProductVersionComesFromTheFirstTranslation) {
  // The first translation (0407, 04e4) leads to "10.5.0"; the other table says "9.9.9".
  EXPECT_EQ(VersionOf(image_), u"10.5.0");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ToolchainModuleTest,
                         ::testing::Values("fixture64.dll", "fixture32.dll"));

mkpe::VersionInfo Version(std::vector<std::pair<uint16_t, uint16_t>> translations) {
  mkpe::VersionInfo info;
  info.translations = std::move(translations);
  info.stringTables = {{u"040904B0", {{u"ProductVersion", u"3.1.4"}}},
                       {u"041104b0", {{u"ProductVersion", u"2.7"}}}};
  return info;
}

std::string ImageWithVersion(const std::string& block) {
  return mkpe::BuildResourceImage({{u"", kResourceTypeVersion, 1, 0x409, block}});
}

TEST(ProductVersion, TranslationTableRules) {
  // Table keys match without regard to case; only the first translation counts.
  EXPECT_EQ(VersionOf(ImageWithVersion(mkpe::BuildVersionBlock(Version({{0x409, 1200}})))),
            u"3.1.4");
  EXPECT_EQ(
      VersionOf(ImageWithVersion(mkpe::BuildVersionBlock(Version({{0x411, 1200}, {0x409, 1200}})))),
      u"2.7");
  // No translation table at all, or an empty one, or one naming a missing table: no version.
  mkpe::VersionInfo withoutVar = Version({{0x409, 1200}});
  withoutVar.withVarFileInfo = false;
  EXPECT_EQ(VersionOf(ImageWithVersion(mkpe::BuildVersionBlock(withoutVar))), u"");
  EXPECT_EQ(VersionOf(ImageWithVersion(mkpe::BuildVersionBlock(Version({})))), u"");
  EXPECT_EQ(VersionOf(ImageWithVersion(mkpe::BuildVersionBlock(Version({{0x407, 1252}})))), u"");
  // Without a version resource, or with one under another identifier.
  EXPECT_EQ(
      VersionOf(mkpe::BuildResourceImage(
          {{u"", kResourceTypeVersion, 2, 0, mkpe::BuildVersionBlock(Version({{0x409, 1200}}))}})),
      u"");
}

TEST(ProductVersion, CutBlocksNeverReadOutside) {
  std::string block = mkpe::BuildVersionBlock(Version({{0x409, 1200}}));
  for (size_t length = 0; length < block.size(); ++length) {
    std::u16string version = ReadProductVersion(std::string_view(block).substr(0, length));
    EXPECT_TRUE(version.empty() || std::u16string(u"3.1.4").starts_with(version)) << length;
  }
  // A node claiming no length at all, and one claiming more than the block holds.
  std::string zero = block, huge = block;
  zero[0] = zero[1] = '\0';
  huge[0] = huge[1] = '\xFF';
  EXPECT_EQ(ReadProductVersion(zero), u"");
  EXPECT_EQ(ReadProductVersion(huge), u"");
}

TEST(PeResources, FirstLanguageIsTaken) {
  std::string image = mkpe::BuildResourceImage({{u"initfile", 0, 109, 0x409, "english"},
                                                {u"initfile", 0, 109, 0x407, "german"},
                                                {u"other", 0, 109, 0, "x"}});
  EXPECT_EQ(Find(image, u"INITFILE", 109), "german");
  EXPECT_EQ(Find(image, u"other", 109), "x");
}

TEST(PeResources, FilesThatAreNotImagesHaveNoResources) {
  for (std::string_view bytes :
       {std::string_view(""), std::string_view("MZ"), std::string_view("plain text"),
        std::string_view("MZ\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22)}) {
    EXPECT_EQ(Find(bytes, u"initfile", 109), std::nullopt);
  }
}

void Put32(std::string& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offsets in an image of one numbered-type resource as the writer lays it out: headers, then the
// resource section at file offset 0x200 (address 0x1000) holding the root directory (0), the type's
// directory (24), the language directory (48), the data entry (72) and the data (88).
constexpr size_t kPeHeader = 0x40, kOptional = kPeHeader + 24, kSectionHeader = kOptional + 240,
                 kSection = 0x200;

std::string OneResourceImage() { return mkpe::BuildResourceImage({{u"", 10, 7, 0, "payload"}}); }

TEST(PeResources, HostileImagesYieldNoResource) {
  ASSERT_EQ(Find(OneResourceImage(), u"#10", 7), "payload");
  struct Damage {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Damage damages[] = {
      {"header offset beyond the file", 0x3C, 0xFFFFFFF0u},
      {"unknown optional header magic", kOptional, 0x0000010Cu},
      {"optional header too small for the directories", kPeHeader + 20, 0x00000070u},
      {"too few data directories", kOptional + 108, 2},
      {"resource directory outside every section", kOptional + 112 + 16, 0x9000},
      {"section count beyond the file", kPeHeader + 6, 0x0000FFFFu},
      {"section data beyond the file", kSectionHeader + 20, 0x7FFFFF00u},
      {"huge numbered entry count in the root", kSection + 12, 0xFFFF0000u},
      {"type entry pointing at the root (loop)", kSection + 16 + 4, 0x80000000u},
      {"name entry pointing at its own directory (loop)", kSection + 24 + 16 + 4, 0x80000000u | 24},
      {"language entry that is a directory", kSection + 48 + 16 + 4, 0x80000000u | 48},
      {"type directory beyond the section", kSection + 16 + 4, 0x80000000u | 0x7FFFFFF0u},
      {"data entry beyond the section", kSection + 48 + 16 + 4, 0x7FFFFFF0u},
      {"huge data size", kSection + 72 + 4, 0xFFFFFFFFu},
      {"data address outside every section", kSection + 72, 0x00000010u},
      {"data running past the section end", kSection + 72, 0x1000u + 0x1F8u},
  };
  for (const Damage& damage : damages) {
    std::string image = OneResourceImage();
    Put32(image, damage.offset, damage.value);
    EXPECT_EQ(Find(image, u"#10", 7), std::nullopt) << damage.what;
  }
}

TEST(PeResources, TruncatedImagesNeverReadOutside) {
  std::string image = mkpe::BuildResourceImage({{u"stpfile", 0, 201, 0, "configuration"}});
  for (size_t length = 0; length <= image.size(); ++length) {
    std::string cut =
        image.substr(0, length);  // its own buffer, so that a sanitizer sees overreads
    std::optional<std::string> found = Find(cut, u"stpfile", 201);
    EXPECT_TRUE(!found || *found == "configuration") << length;
  }
}

TEST(PeResources, HugeNameLengthDoesNotMatch) {
  std::string image = mkpe::BuildResourceImage({{u"stpfile", 0, 201, 0, "x"}});
  // Named type: its string follows the three directories (root 24, type 24, language 24 bytes).
  ASSERT_EQ(Find(image, u"stpfile", 201), "x");
  image[kSection + 72] = '\xFF';
  image[kSection + 73] = '\xFF';
  EXPECT_EQ(Find(image, u"stpfile", 201), std::nullopt);
}

// A module is read as a file, found by the environment's module search.
TEST(ModuleFile, ResourcesOfAModuleFoundByName) {
  test::Scratch scratch;
  test::TestEnv& env = scratch.env();
  env.SetLibraryFolder((scratch.root() / "lib").string());
  scratch.Write("lib/mod.dll",
                mkpe::BuildResourceImage({{u"stpfile", 0, 201, 0, "configuration"},
                                          {u"", kResourceTypeVersion, 1, 0x409,
                                           mkpe::BuildVersionBlock(Version({{0x409, 1200}}))}}));
  std::string bytes;
  ASSERT_TRUE(LoadModuleResource(env, "mod.dll", ResourceType::FromText(u"STPFILE"), 201, bytes));
  EXPECT_EQ(bytes, "configuration");
  EXPECT_EQ(ModuleProductVersion(env, "mod.dll"), u"3.1.4");
  EXPECT_FALSE(LoadModuleResource(env, "mod.dll", ResourceType::FromText(u"STPFILE"), 202, bytes));
  EXPECT_EQ(bytes, "");

  // A module that cannot be read has no resources.
  test::FaultEnv faulty(env);
  faulty.FailAt(test::Call::Read, 1);
  bytes = "left over";
  EXPECT_FALSE(
      LoadModuleResource(faulty, "mod.dll", ResourceType::FromText(u"STPFILE"), 201, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(
      LoadModuleResource(faulty, "mod.dll", ResourceType::FromText(u"STPFILE"), 201, bytes));
}

TEST(ModuleFile, ResourceOfMissingOrNonImageModule) {
  test::Scratch scratch;
  test::TestEnv& env = scratch.env();
  std::string bytes = "left over";
  EXPECT_FALSE(LoadModuleResource(env, (scratch.root() / "none.dll").string(),
                                  ResourceType::FromText(u"x"), 1, bytes));
  EXPECT_EQ(bytes, "");
  fs::path text = scratch.Write("text.dll", "not an image");
  EXPECT_FALSE(LoadModuleResource(env, text.string(), ResourceType::FromText(u"x"), 1, bytes));
  EXPECT_EQ(ModuleProductVersion(env, text.string()), u"");
  EXPECT_EQ(ModuleProductVersion(env, scratch.root().string()), u"");  // a folder
}

// The image writer's text input: UTF-8 decoded (names and version strings beyond ASCII keep their
// characters), malformed input refused, and text resources stored with CRLF line ends.
TEST(ImageWriterText, DecodesUtf8AndRefusesMalformedInput) {
  struct Case {
    std::string_view utf8;
    std::optional<std::u16string> text;
  } cases[] = {
      {"Orvell\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", u"Orvell\u00E9 \u20AC \U0001F600"},
      {"", u""},
      {"\xFF", std::nullopt},
      {"\xC3", std::nullopt},          // cut short
      {"\xC0\x80", std::nullopt},      // overlong
      {"\xED\xA0\x80", std::nullopt},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(mkpe::Utf8ToUtf16(c.utf8), c.text) << c.utf8;
  EXPECT_EQ(mkpe::Utf8ToUtf16LeText("a\nb\r\n\xC3\xA9"), std::string("\xFF\xFE"
                                                                     "a\0\r\0\n\0b\0\r\0\n\0\xE9\0",
                                                                     16));
  EXPECT_EQ(mkpe::Utf8ToUtf16LeText("\xFF"), std::nullopt);
}

}  // namespace
}  // namespace zol::pe
