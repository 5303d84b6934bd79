// Documents that name something outside themselves, or expand entities without bound, fail to
// read without the parser opening a file, asking the network, or growing its memory.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/XMLURL.hpp>

#include "documents.h"
#include "easyplugin/in_stream.h"
#include "easyplugin/sax_handlers.h"
#include "scratch_folder.h"
#include "xml_test_environment.h"

namespace EasyPluginTest {
namespace {

namespace fs = std::filesystem;

// Texts that are only in the files beside the test, so a document shows them only if a file was
// read.
constexpr std::string_view kLeak = "FROMFILE";

class OutsideReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A folder of this process's own: another run (with the same seed, too) removes only its own.
    scratch_.emplace("easyplugin-safety");
    folder_ = scratch_->path();
    std::ofstream(folder_ / "ext.dtd") << "<!ENTITY leak \"" << kLeak << "\">\n";
    std::ofstream(folder_ / "ext.txt") << kLeak;
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  // `text` with every "$DIR" replaced by the folder of the files.
  static std::u16string WithFolder(std::u16string text) {
    // Each byte of the path becomes one UTF-16 unit, which requires an ASCII path.
    const std::string folderText = folder_.string();
    const std::u16string folder(folderText.begin(), folderText.end());
    // The search starts again at the front after each replacement, so it ends only if the folder's
    // own path does not contain "$DIR".
    for (size_t at; (at = text.find(u"$DIR")) != std::u16string::npos;) text.replace(at, 4, folder);
    return text;
  }

  // The outside locations a parser asks for while reading `text` (refused, so nothing is read):
  // shows that each document really names something outside itself.
  static std::vector<std::string> NamedLocations(const std::u16string& text) {
    struct Noting : xercesc::EntityResolver {
      std::vector<std::string> named;
      xercesc::InputSource* resolveEntity(const XMLCh* const,
                                          const XMLCh* const systemId) override {
        named.push_back(orv::plinth::StringBase(systemId).toUtf8());
        throw xercesc::SAXException("not read");
      }
    } resolver;
    const EasyPlugin::InStream source{orv::plinth::StringBase(text)};
    EasyPlugin::CSAXErrHandler errors;
    xercesc::SAXParser parser;
    parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    parser.setErrorHandler(&errors);
    parser.setEntityResolver(&resolver);
    try {
      parser.parse(source);
    } catch (const xercesc::SAXException&) {
      // Only what the parser asked for matters here.
    }
    return resolver.named;
  }

  static std::optional<zol::test::ScratchFolder> scratch_;
  static fs::path folder_;
};

std::optional<zol::test::ScratchFolder> OutsideReferenceTest::scratch_;
fs::path OutsideReferenceTest::folder_;

TEST_F(OutsideReferenceTest, IsNeverFollowed) {
  const struct {
    const char* name;
    std::u16string_view doctype;
    bool overNetwork;
  } cases[] = {
      {"external DTD by path", u"<!DOCTYPE easypluginparameterization SYSTEM \"$DIR/ext.dtd\">",
       false},
      {"external DTD by file URL",
       u"<!DOCTYPE easypluginparameterization SYSTEM \"file://$DIR/ext.dtd\">", false},
      {"external DTD with public id",
       u"<!DOCTYPE easypluginparameterization PUBLIC \"-//t//x\" \"$DIR/ext.dtd\">", false},
      {"external DTD over http",
       u"<!DOCTYPE easypluginparameterization SYSTEM \"http://127.0.0.1:9/ext.dtd\">", true},
      {"external general entity",
       u"<!DOCTYPE easypluginparameterization [<!ENTITY leak SYSTEM \"$DIR/ext.txt\">]>", false},
      {"external general entity over http",
       u"<!DOCTYPE easypluginparameterization [<!ENTITY leak SYSTEM \"http://127.0.0.1:9/x\">]>",
       true},
      {"external parameter entity",
       u"<!DOCTYPE easypluginparameterization [<!ENTITY % ext SYSTEM \"$DIR/ext.dtd\"> %ext;]>",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string text =
        WithFolder(std::u16string(kDeclaration) + std::u16string(c.doctype) +
                   u"<easypluginparameterization><programfilename>&leak;</programfilename>"
                   u"</easypluginparameterization>");
    const std::vector<std::string> named = NamedLocations(text);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NE(named[0].find(c.overNetwork ? "http:" : folder_.string()), std::string::npos)
        << named[0];

    Watch().Reset();
    const ReadOutcome read = Read(text);
    EXPECT_EQ(read.result, E_FAIL);
    EXPECT_TRUE(Watch().openedFiles.empty());
    EXPECT_TRUE(Watch().networkRequests.empty());
    for (const std::string& call : read.client.calls)
      EXPECT_EQ(call.find(kLeak), std::string::npos) << call;
  }
}

// The counterpart to the empty lists above: they mean something only if Watch does record a file
// that is opened and a network request that is made.
TEST_F(OutsideReferenceTest, WatchSeesFilesAndNetwork) {
  Watch().Reset();
  const std::string path = (folder_ / "ext.txt").string();
  xercesc::XMLPlatformUtils::closeFile(xercesc::XMLPlatformUtils::openFile(path.c_str()));
  // The stream itself is not needed; deleting the result at once is also correct if it is null.
  delete xercesc::XMLURL(u"http://127.0.0.1:9/x").makeNewStream();
  EXPECT_EQ(Watch().openedFiles, std::vector<std::string>{path});
  EXPECT_EQ(Watch().networkRequests, std::vector<std::string>{"http://127.0.0.1:9/x"});
}

// Ten entities, each referring ten times to the one before: nine levels expand to 10^9 "lol".
std::u16string LaughsDeclarations() {
  std::u16string out = u"<!ENTITY lol0 \"lol\">";
  for (char16_t level = u'1'; level <= u'9'; ++level) {
    out += u"<!ENTITY lol" + std::u16string(1, level) + u" \"";
    for (int i = 0; i < 10; ++i)
      out += u"&lol" + std::u16string(1, static_cast<char16_t>(level - 1)) + u";";
    out += u"\">";
  }
  return out;
}

// Entities e0 ... e(n-1), each a character followed by a reference to the next.
std::u16string ChainDeclarations(int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    const std::string next = std::to_string(i + 1);
    out += u"<!ENTITY e" + std::u16string(id.begin(), id.end()) + u" \"x";
    // The last entity has no reference, so the chain ends without naming an undeclared one. For n
    // = 3 the values are "x&e1;", "x&e2;" and "x", and `&e0;` expands to "xxx".
    if (i + 1 < n) out += u"&e" + std::u16string(next.begin(), next.end()) + u";";
    out += u"\">";
  }
  return out;
}

TEST(EntityExpansion, IsBounded) {
  const std::u16string big = u"<!ENTITY big \"" + std::u16string(10000, u'x') + u"\">";
  std::u16string bigReferences;
  for (int i = 0; i < 1000; ++i) bigReferences += u"&big;";
  const struct {
    const char* name;
    std::u16string declarations;
    std::u16string body;
  } cases[] = {
      {"billion laughs in text", LaughsDeclarations(),
       u"<easypluginparameterization><programfilename>&lol9;</programfilename></"
       u"easypluginparameterization>"},
      {"billion laughs in an attribute", LaughsDeclarations(),
       u"<easypluginparameterization version=\"&lol9;\"/>"},
      {"deep chain", ChainDeclarations(200),
       u"<easypluginparameterization><programfilename>&e0;</programfilename></"
       u"easypluginparameterization>"},
      {"one big entity many times", big,
       u"<easypluginparameterization><programfilename>" + bigReferences +
           u"</programfilename></easypluginparameterization>"},
  };
  constexpr size_t kFewMegabytes = 4u << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watch().Reset();
    const ReadOutcome read =
        Read(std::u16string(kDeclaration) + u"<!DOCTYPE easypluginparameterization [" +
             c.declarations + u"]>" + c.body);
    EXPECT_EQ(read.result, E_FAIL);
    EXPECT_LT(Watch().PeakSinceReset(), kFewMegabytes);
    for (const std::string& call : read.client.calls) EXPECT_LT(call.size(), 1000u);
  }
}

}  // namespace
}  // namespace EasyPluginTest
