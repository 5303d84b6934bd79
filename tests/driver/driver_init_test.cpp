// Start-up stores the host's entry points exactly as found, whatever else happens, and leaves
// the XML parser to the first document read.
#include "driver/driver_init.h"

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>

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
  DataCache::SetHostAllocator({});
}

TEST(DriverInitEntryPoints, MissingReleaseEntryPointStillStoresTheAllocator) {
  zolhost::ModuleHandle newOnly(ZOL_NEW_ONLY_HOST_PATH);
  EXPECT_EQ(DataCache::DriverInit(zol::platform::Env::Default(), newOnly.get(), 0),
            DataCache::ErrNoHostAllocator);
  EXPECT_NE(DataCache::GetHostAllocator().daNew, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(DataCache::GetHostAllocator().daNew), newOnly.symbol("DaNew"));
  EXPECT_EQ(DataCache::GetHostAllocator().daDelete, nullptr);
  DataCache::SetHostAllocator({});
}

// The parser is set up by the first parameterization document read, not by start-up.
TEST(DriverInitXmlPlatform, NoModeSetsTheParserUp) {
  auto host = zolhost::ModuleHandle::SubstituteHost();
  for (int16_t mode : {0, 0, 1, 2, -1}) {
    DataCache::DriverInit(zol::platform::Env::Default(), host.get(), mode);
    EXPECT_FALSE(XmlPlatformUp()) << "mode " << mode << " set up the XML parser";
  }
  DataCache::SetHostAllocator({});
}

}  // namespace
