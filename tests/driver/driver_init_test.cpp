// Start-up stores the host's entry points exactly as found, whatever else happens, and sets the
// XML parser platform up once, only when it succeeds.
#include "driver/driver_init.h"

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>

#include "driver/xml_platform_guard.h"
#include "values/host_allocator.h"

namespace {

bool XmlPlatformUp() { return xercesc::XMLPlatformUtils::fgMemoryManager != nullptr; }

TEST(DriverInitEntryPoints, StartUpStoresBothEntryPointsOfTheHost) {
  auto host = zolhost::ModuleHandle::SubstituteHost();
  ASSERT_EQ(DataCache::DriverInit(zol::platform::Env::Default(), host.get(), 0), DataCache::Ok);
  EXPECT_EQ(DataCache::GetHostAllocator().daNew, &DaNew);
  EXPECT_EQ(DataCache::GetHostAllocator().daDelete, &DaDelete);

  // Shut-down and refused modes leave the stored entry points alone.
  for (int16_t mode : {1, 2, -1}) {
    DataCache::DriverInit(zol::platform::Env::Default(), nullptr, mode);
    EXPECT_EQ(DataCache::GetHostAllocator().daNew, &DaNew) << "mode " << mode;
    EXPECT_EQ(DataCache::GetHostAllocator().daDelete, &DaDelete) << "mode " << mode;
  }
  // What the library's unload would do, so that later tests start without a parser platform.
  DataCache::LibraryXmlPlatform().Terminate();
  DataCache::SetHostAllocator({});
}

TEST(DriverInitEntryPoints, MissingReleaseEntryPointStillStoresTheAllocator) {
  zolhost::ModuleHandle newOnly(ZOL_NEW_ONLY_HOST_PATH);
  EXPECT_EQ(DataCache::DriverInit(zol::platform::Env::Default(), newOnly.get(), 0), DataCache::ErrNoHostAllocator);
  EXPECT_NE(DataCache::GetHostAllocator().daNew, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(DataCache::GetHostAllocator().daNew), newOnly.symbol("DaNew"));
  EXPECT_EQ(DataCache::GetHostAllocator().daDelete, nullptr);
  EXPECT_FALSE(XmlPlatformUp());
  DataCache::SetHostAllocator({});
}

TEST(DriverInitXmlPlatform, StartUpTwiceSetsUpTheParserOnceAndShutDownLeavesItToTheUnload) {
  ASSERT_FALSE(XmlPlatformUp());
  for (int16_t mode : {1, 2, -1}) {
    DataCache::DriverInit(zol::platform::Env::Default(), nullptr, mode);
    EXPECT_FALSE(XmlPlatformUp()) << "mode " << mode << " set up the XML parser";
  }
  auto host = zolhost::ModuleHandle::SubstituteHost();
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(DataCache::DriverInit(zol::platform::Env::Default(), host.get(), 0), DataCache::Ok);
    EXPECT_TRUE(XmlPlatformUp()) << "round " << round;
  }
  EXPECT_EQ(DataCache::XmlPlatformGuard::InitializedGuards(), 1);
  EXPECT_EQ(DataCache::DriverInit(zol::platform::Env::Default(), host.get(), 1), DataCache::Ok);
  EXPECT_TRUE(XmlPlatformUp()) << "shut-down must leave the parser to the library unload";
  // The library's unload: had start-up initialised twice, one termination would not end it.
  DataCache::LibraryXmlPlatform().Terminate();
  EXPECT_FALSE(XmlPlatformUp());
  DataCache::SetHostAllocator({});
}

}  // namespace
