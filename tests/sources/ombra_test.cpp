#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "pe/pe_resources.h"
#include "scratch.h"
#include "sources/environment.h"
#include "sources/paths.h"
#include "sources/resource_extract.h"
#include "sources/resource_reference.h"
#include "support/charset.h"

namespace PlgCfg {
namespace {

namespace fs = std::filesystem;
using zol::test::ReadFile;
using zol::test::Scratch;

const fs::path kModule = ZOL_OMBRA_MODULE;

struct Source {
  int number;
  const char* file;
};
const Source kSources[] = {{109, "store_types_default.ini"},
                           {110, "store_types_beside_additional.ini"}};

std::string SourceText(const Source& source) {
  return ReadFile(zol::test::SourceDir() / "resources" / "ombra" / source.file);
}

// The resource as the build stores it: the UTF-8 source as UTF-16LE with byte-order mark and CRLF
// line ends.
std::string StoredForm(const std::string& utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return zol::test::Utf16Le(orv::plinth::Utf8ToUtf16(crlf));
}

TEST(OmbraModule, CarriesTheStoreTypesFilesAndAVersion) {
  std::string image = ReadFile(kModule);
  ASSERT_FALSE(image.empty()) << kModule;
  for (const Source& source : kSources) {
    std::optional<std::string_view> found =
        zol::pe::FindPeResource(image, zol::pe::ResourceType::FromText(u"initfile"), source.number);
    ASSERT_TRUE(found) << source.number;
    EXPECT_EQ(*found, StoredForm(SourceText(source))) << source.number;
  }
  zol::test::TestEnv env;
  EXPECT_EQ(GetProductVersion(env, FromNativePath(kModule.string())).view(),
            u"" ZOL_PROJECT_VERSION);
}

TEST(OmbraModule, FoundByBareName) {
  zol::test::TestEnv env;
  env.SetVariable("LD_LIBRARY_PATH", kModule.parent_path().string());
  std::string bytes;
  ASSERT_TRUE(LoadResource(env, StringBase(kDefaultStoreTypesModule), kDefaultStoreTypesResource,
                           StringBase(kDefaultStoreTypesResourceType), bytes));
  EXPECT_EQ(bytes, StoredForm(SourceText(kSources[0])));
}

// Sections of an INI text as key -> value maps (keys in lower case).
std::map<std::string, std::map<std::string, std::string>> Sections(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::istringstream lines(text);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      sections[section];
      continue;
    }
    size_t equals = line.find('=');
    std::string key = line.substr(0, equals);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    sections[section][key] = line.substr(equals + 1);
  }
  return sections;
}

TEST(OmbraModule, DefaultSetsAreCompleteAndTheirReferencesNameResources) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.file);
    auto sections = Sections(SourceText(source));
    EXPECT_TRUE(sections.count("DAT"));
    for (const auto& [name, keys] : sections) {
      SCOPED_TRACE(name);
      EXPECT_EQ(keys.count("type") ? keys.at("type") : "", name);
      EXPECT_FALSE(keys.count("plugin") == 0 || keys.at("plugin").empty());
      for (const char* key : {"defaultcfg", "icon"}) {
        if (!keys.count(key)) continue;
        ResourceReference reference =
            ParseResourceReference(orv::plinth::Utf8ToUtf16(keys.at(key)));
        EXPECT_TRUE(reference.resource.has_value()) << key;
      }
    }
  }
  // The index service names its plug-in by a file name that its references repeat, so that
  // pointing the plug-in at the search product's folder can point them there too.
  auto defaults = Sections(SourceText(kSources[0]));
  ASSERT_TRUE(defaults.count("IndexService"));
  const auto& index = defaults.at("IndexService");
  EXPECT_NE(index.at("defaultcfg").find(index.at("plugin")), std::string::npos);
  EXPECT_NE(index.at("icon").find(index.at("plugin")), std::string::npos);
  // Beside an additional file the store-types file is not post-processed, so it has none.
  EXPECT_FALSE(Sections(SourceText(kSources[1])).count("IndexService"));
}

// Another reader of PE resources agrees with ours.
TEST(OmbraModule, IndependentReaderListsAndExtractsTheSameBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: wrestool (icoutils) is a Linux program run through the shell";
#endif
  if (std::system("command -v wrestool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "wrestool (icoutils) is not installed";
  Scratch scratch;
  fs::path listing = scratch.root() / "listing";
  ASSERT_EQ(
      std::system(("wrestool -l '" + kModule.string() + "' > '" + listing.string() + "'").c_str()),
      0);
  std::string listed = ReadFile(listing);
  for (const Source& source : kSources) {
    std::string name = std::to_string(source.number);
    EXPECT_NE(listed.find("--type='initfile' --name=" + name + " "), std::string::npos) << listed;
    fs::path out = scratch.root() / name;
    // Resources of a named type come out only in raw form.
    std::string command = "wrestool -x --raw --type=initfile --name=" + name + " '" +
                          kModule.string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(out), StoredForm(SourceText(source))) << name;
  }
}

}  // namespace
}  // namespace PlgCfg
