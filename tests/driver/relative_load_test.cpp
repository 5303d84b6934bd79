// A host that loads the driver library by a path relative to its current folder, and changes that
// folder afterwards: the driver still finds the modules beside itself (ombra.dll, which lists the
// default store types of a fresh configuration). Its own program, so that no other test has loaded
// the library by its full path first.
#include <gtest/gtest.h>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>

#include <filesystem>
#include <string>

#include "driver_session.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(RelativeLoad, DriverLoadedByARelativePathListsTheDefaultStoreTypes) {
  const fs::path startFolder = fs::current_path();
  const zol::test::ScratchFolder scratch("relative-load");
  const fs::path& folder = scratch.path();

  fs::current_path(ZOL_DRIVER_FOLDER);
  const std::string relativePath =
      std::string(".") + static_cast<char>(fs::path::preferred_separator) + ZOL_DRIVER_FILE_NAME;
  zolhost::DriverLibrary library(relativePath);
  // The host moves on; the relative path the library was loaded by now names nothing.
  fs::current_path(folder);

  zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
  int32_t st = DataCache::Ok;
  library.DriverInit(host.get(), 0, &st);
  ASSERT_EQ(st, DataCache::Ok);
  {
    zoltest::DriverSession session(
        zolhost::ExportsOf(library),
        zoltest::Tagged(u"store_types", (folder / "types.ini").u16string()) +
            zoltest::Tagged(u"stores", (folder / "stores.ini").u16string()));
    ASSERT_TRUE(session.ready()) << "status " << session.status();
    int32_t count = -1;
    EXPECT_EQ(session.Count(u"store_type", count), DataCache::Ok);
    EXPECT_GT(count, 0) << "the default store types of ombra.dll";
    EXPECT_TRUE(fs::exists(folder / "types.ini"));
  }
  library.DriverInit(host.get(), 1, &st);
  EXPECT_EQ(st, DataCache::Ok);
  EXPECT_EQ(zolhost::LiveAllocations(), 0u);

  fs::current_path(startFolder);
}

}  // namespace
