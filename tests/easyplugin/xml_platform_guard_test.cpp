// Guards share one process-wide count: the first to initialise sets the parser platform up, the
// last to terminate tears it down, and each guard counts once however often it is asked.
#include "easyplugin/xml_platform_guard.h"

#include <gtest/gtest.h>

#include "documents.h"
#include "easyplugin/easy_plugin_helper.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace {

bool PlatformUp() { return xercesc::XMLPlatformUtils::fgMemoryManager != nullptr; }

TEST(XmlPlatformGuard, FirstInitialisesAndLastTerminates) {
  ASSERT_FALSE(PlatformUp());
  ASSERT_EQ(EasyPlugin::XmlPlatformGuard::InitializedGuards(), 0);
  {
    EasyPlugin::XmlPlatformGuard first, second;
    first.Initialize();
    first.Initialize();
    EXPECT_EQ(EasyPlugin::XmlPlatformGuard::InitializedGuards(), 1);
    second.Initialize();
    EXPECT_EQ(EasyPlugin::XmlPlatformGuard::InitializedGuards(), 2);
    EXPECT_TRUE(PlatformUp());

    first.Terminate();
    first.Terminate();
    EXPECT_FALSE(first.initialized());
    EXPECT_TRUE(PlatformUp()) << "the second guard still needs the platform";
    // `second` terminates when it goes out of scope.
  }
  EXPECT_EQ(EasyPlugin::XmlPlatformGuard::InitializedGuards(), 0);
  EXPECT_FALSE(PlatformUp());
}

TEST(XmlPlatformGuard, CanInitialiseAgainAfterTerminating) {
  EasyPlugin::XmlPlatformGuard guard;
  for (int round = 0; round < 2; ++round) {
    guard.Initialize();
    EXPECT_TRUE(PlatformUp()) << "round " << round;
    guard.Terminate();
    EXPECT_FALSE(PlatformUp()) << "round " << round;
  }
}

// Nothing sets the parser up until a document is read; the library's guard then ends it.
TEST(LibraryXmlPlatform, FirstDocumentReadSetsTheParserUpOnce) {
  ASSERT_FALSE(PlatformUp());
  EasyPlugin::EasyPluginHepler helper;
  const orv::plinth::StringBase document(
      EasyPluginTest::Document(u"<programfilename>a.vby</programfilename>"));
  for (int round = 0; round < 2; ++round) {
    helper.Load(document);
    EasyPlugin::EasyPluginHepler().Load(document);
    EXPECT_TRUE(PlatformUp()) << "round " << round;
    EXPECT_EQ(EasyPlugin::XmlPlatformGuard::InitializedGuards(), 1) << "round " << round;
  }
  EXPECT_TRUE(helper.IsVBCrypt());
  EasyPlugin::LibraryXmlPlatform().Terminate();
  EXPECT_FALSE(PlatformUp());
}

}  // namespace
