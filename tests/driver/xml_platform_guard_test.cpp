// Guards share one process-wide count: the first to initialise sets the parser platform up, the
// last to terminate tears it down, and each guard counts once however often it is asked.
#include "driver/xml_platform_guard.h"

#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>

namespace {

bool PlatformUp() { return xercesc::XMLPlatformUtils::fgMemoryManager != nullptr; }

TEST(XmlPlatformGuard, FirstInitialisesAndLastTerminates) {
  ASSERT_FALSE(PlatformUp());
  ASSERT_EQ(DataCache::XmlPlatformGuard::InitializedGuards(), 0);
  {
    DataCache::XmlPlatformGuard first, second;
    first.Initialize();
    first.Initialize();
    EXPECT_EQ(DataCache::XmlPlatformGuard::InitializedGuards(), 1);
    second.Initialize();
    EXPECT_EQ(DataCache::XmlPlatformGuard::InitializedGuards(), 2);
    EXPECT_TRUE(PlatformUp());

    first.Terminate();
    first.Terminate();
    EXPECT_FALSE(first.initialized());
    EXPECT_TRUE(PlatformUp()) << "the second guard still needs the platform";
    // `second` terminates when it goes out of scope.
  }
  EXPECT_EQ(DataCache::XmlPlatformGuard::InitializedGuards(), 0);
  EXPECT_FALSE(PlatformUp());
}

TEST(XmlPlatformGuard, CanInitialiseAgainAfterTerminating) {
  DataCache::XmlPlatformGuard guard;
  for (int round = 0; round < 2; ++round) {
    guard.Initialize();
    EXPECT_TRUE(PlatformUp()) << "round " << round;
    guard.Terminate();
    EXPECT_FALSE(PlatformUp()) << "round " << round;
  }
}

}  // namespace
