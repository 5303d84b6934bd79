// Test fixture shared by the layer tests: the substitute host's DaNew/DaDelete installed as the
// host allocator, with a check after every test that nothing it handed out leaked and nothing was
// released twice or wrongly.
#pragma once

#include <gtest/gtest.h>
#include <zolhost/allocator.h>

#include <zol/status.h>

#include "values/host_allocator.h"

class HostAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    DataCache::SetHostAllocator({&DaNew, &DaDelete});
    zolhost::ResetAllocationRecords();
    liveBefore_ = zolhost::LiveAllocations();
  }
  void TearDown() override {
    EXPECT_EQ(zolhost::LiveAllocations(), liveBefore_)
        << "host storage leaked or released too often";
    EXPECT_EQ(zolhost::BadReleases(), 0);
    EXPECT_EQ(zolhost::TypeMismatchedReleases(), 0);
    DataCache::SetHostAllocator({});
  }

 private:
  std::size_t liveBefore_ = 0;
};

// The status a call throws as a DataCache::cErrCodeDa, or Ok when it returns.
template <typename Call>
DataCache::cErrCodeDa StatusOf(Call&& call) {
  try {
    call();
  } catch (DataCache::cErrCodeDa code) {
    return code;
  }
  return DataCache::Ok;
}
