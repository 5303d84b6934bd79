// A host's view of the driver library for tests: the library loaded through the substitute host,
// started in mode 0, one driver object, and the checks every test ends with.
#pragma once

#include <gtest/gtest.h>
#include <zol/zol.h>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>
#include <zolhost/session.h>

#include <cstdint>

// The status a test presets to see whether an export writes it.
inline constexpr int32_t kUntouched = 0x5A5A;

// The host kit's session opens the driver (DriverInit and CreateDriverObject) for each test and
// closes it at the end. Tests call the exports on `driver`, which a test may point at another
// driver object of its own for a while; one that ends the session's object itself does so
// through the session (EndDriverObject).
class DriverTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(session.Close(), DataCache::Ok);
    EXPECT_EQ(zolhost::LiveAllocations(), 0u) << "host arrays leaked";
    EXPECT_EQ(zolhost::BadReleases(), 0);
  }

  zolhost::DriverLibrary lib{ZOL_DRIVER_PATH};
  zolhost::Session session{zolhost::ExportsOf(lib),
                           zolhost::SessionOptions{.untouched = kUntouched}};
  zol::Driver* driver = session.driver();
};
