// The host kit's session on the real driver library: what every host in the project starts and
// ends the driver with, so a fault here would show as a fault of the driver everywhere else.
#include <gtest/gtest.h>
#include <zolhost/allocator.h>
#include <zolhost/requests.h>
#include <zolhost/session.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class HostKitSession : public ::testing::Test {
 protected:
  std::u16string Parameters() const {
    const fs::path driverFolder = fs::absolute(lib.path()).parent_path();
    return u"<store_types>" + (folder / "store_types.ini").u16string() + u"</store_types><stores>" +
           (folder / "stores.ini").u16string() + u"</stores><binpath>" + driverFolder.u16string() +
           u"</binpath><major>1</major>";
  }

  zolhost::DriverLibrary lib{ZOL_DRIVER_PATH};
  const zol::test::ScratchFolder scratch_{"host-session"};
  const fs::path& folder = scratch_.path();
};

// Start-up, a question, and the shut-down leaving no element reference or host array behind.
TEST_F(HostKitSession, StartsAnswersAndEndsBalanced) {
  zolhost::Session session(zolhost::ExportsOf(lib));
  ASSERT_NE(session.driver(), nullptr);
  session.Start(Parameters());
  const zolhost::Exports& x = session.exports();

  zolhost::Request listed;
  int32_t position = -1;
  session.Run("GetInstance data_store_manager", [&](int32_t* st) {
    x.GetInstance(session.driver(), session.element(zolhost::kDataStoreManager), nullptr, 0, 10,
                  &position, &listed.get()->values, st);
  });
  ASSERT_EQ(listed.handles().size(), 1u);
  zolhost::Attribute storeTypes(u"storetypes");
  int32_t count = -1;
  session.Run("CountValues storetypes", [&](int32_t* st) {
    x.CountValues(session.driver(), listed.handles().front(), &storeTypes, &count, st);
  });
  EXPECT_GT(count, 0) << "the default store types from the module beside the driver";
  for (DataCache::IPluginInstanceDa* handle : listed.handles()) EXPECT_EQ(handle->Release(), 0u);
  listed.Clear();

  session.EndDriverObject();
  EXPECT_EQ(session.driver(), nullptr);
  for (const auto& element : session.model().elements()) {
    EXPECT_EQ(element->references(), 0u);
    EXPECT_EQ(element->unbalancedReleases(), 0);
  }
  EXPECT_EQ(session.Close(), DataCache::Ok);
  EXPECT_EQ(session.Close(), DataCache::Ok) << "a second close has nothing to end";
  EXPECT_EQ(zolhost::LiveAllocations(), 0u);
  EXPECT_EQ(zolhost::BadReleases(), 0);
}

// A step that fails names itself and its status; the session still ends the driver.
TEST_F(HostKitSession, AFailingStepNamesItselfAndTheStatus) {
  zolhost::Session session(zolhost::ExportsOf(lib));
  try {
    session.Bind();  // before the driver object was given its parameters
    FAIL() << "LoadModel succeeded on a driver object that was never initialised";
  } catch (const zolhost::StatusError& failed) {
    EXPECT_EQ(failed.step(), "LoadModel");
    EXPECT_NE(failed.status(), DataCache::Ok);
    EXPECT_EQ(std::string(failed.what()).rfind("LoadModel: Err", 0), 0u) << failed.what();
  }
  EXPECT_EQ(session.Close(), DataCache::Ok);
}

// A test's own preset: a step that leaves it alone succeeds, one that writes Ok over it does not
// (the exports leave the status alone when they succeed).
TEST_F(HostKitSession, StepsAreHeldToTheUntouchedStatus) {
  constexpr int32_t kUntouched = 0x5A5A;
  zolhost::Session session(zolhost::ExportsOf(lib),
                           zolhost::SessionOptions{.untouched = kUntouched});
  session.Start(Parameters());
  EXPECT_THROW(session.Run("writes Ok", [](int32_t* st) { *st = DataCache::Ok; }),
               zolhost::StatusError);
  EXPECT_EQ(session.Status([](int32_t*) {}), kUntouched);
}

}  // namespace
