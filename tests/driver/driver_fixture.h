// A host's view of the driver library for tests: the library loaded through the substitute host,
// started in mode 0, one driver object, and the checks every test ends with.
#pragma once

#include <gtest/gtest.h>
#include <zol/zol.h>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>

#include <cstdint>

// The status a test presets to see whether an export writes it.
inline constexpr int32_t kUntouched = 0x5A5A;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int32_t st = kUntouched;
    lib.DriverInit(host.get(), 0, &st);
    ASSERT_EQ(st, DataCache::Ok);
    st = kUntouched;
    lib.CreateDriverObject(&driver, &st);
    ASSERT_EQ(st, DataCache::Ok);
    ASSERT_NE(driver, nullptr);
  }

  void TearDown() override {
    lib.DeleteDriverObject(driver);
    int32_t st = kUntouched;
    lib.DriverInit(host.get(), 1, &st);
    EXPECT_EQ(st, DataCache::Ok);
    EXPECT_EQ(zolhost::LiveAllocations(), 0u) << "host arrays leaked";
    EXPECT_EQ(zolhost::BadReleases(), 0);
  }

  zolhost::DriverLibrary lib{ZOL_DRIVER_PATH};
  zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
  zol::Driver* driver = nullptr;
};
