// The attributes of a script-based store type, read from its parameterization document.
#include <gmock/gmock.h>

#include <xercesc/util/PlatformUtils.hpp>

#include "easyplugin/easy_plugin_helper.h"
#include "entities_fixture.h"

namespace {

// The driver sets the XML platform up when it starts; these tests do it themselves.
class XmlPlatform : public ::testing::Environment {
 public:
  void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
  void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};
[[maybe_unused]] ::testing::Environment* const xmlPlatform =
    ::testing::AddGlobalTestEnvironment(new XmlPlatform);

constexpr char kDocument[] =
    "<?xml version=\"1.0\"?><easypluginparameterization version=\"1.0\"><easypluginname>Tab"
    "</easypluginname><programlanguage>VBScript</programlanguage><programfilename>Tab.vby"
    "</programfilename><lastexporttime>3786825600</lastexporttime>"
    "</easypluginparameterization>";

class EasyPluginAttributesTest : public EntityFilesTest {};

TEST_F(EasyPluginAttributesTest, VersionTypeAndScriptFileComeFromTheDocument) {
  Write("types.ini", std::string("[Tab]\ntype=Tab\nPlugIn=zlpEasy.dll\nversion=9.9\n"
                                 "EasyPluginParam=") +
                         kDocument + "\n[Native]\ntype=Native\nPlugIn=n.dll\nversion=2.0\n");
  // The plug-in file must be there for the store type to count as script-based.
  Write("zlpEasy.dll", "");
  Start();
  DataCache::InstElem& tab = StoreType(u"Tab");
  // Nothing is loaded before "version" or "type" is read.
  EXPECT_EQ(Text(tab, u"scriptfile"), u"");
  EasyPlugin::EasyPluginHepler expected;
  expected.Load(orv::plinth::StringBase(orv::plinth::Utf8ToUtf16(kDocument)));
  ASSERT_FALSE(expected.GetLastExportTimeText().empty());
  EXPECT_EQ(Text(tab, u"version"), expected.GetLastExportTimeText().view());
  EXPECT_EQ(Text(tab, u"scriptfile"), u"Tab.vby");
  EXPECT_EQ(Text(tab, u"type"), u"VBCrypt");

  DataCache::InstElem& native = StoreType(u"Native");
  EXPECT_EQ(Text(native, u"version"), u"2.0");
  EXPECT_EQ(Text(native, u"type"), u"C++");
}

}  // namespace
