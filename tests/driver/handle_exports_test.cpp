// Instance handles made by the driver library, used by a host in another shared object.
#include <gtest/gtest.h>
#include <zol/zol.h>
#include <zolhost/allocator.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>
#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include <string>

namespace {

// Loaded once for the whole process, as a host keeps its drivers: the library's name comparison
// opens its collator once per load.
zolhost::DriverLibrary& Library() {
  static zolhost::DriverLibrary* const library = new zolhost::DriverLibrary(ZOL_DRIVER_PATH);
  return *library;
}

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

TEST(DriverHandle, HostCatchesTheStatusCodeAHandleThrows) {
  zolhost::DriverLibrary& lib = Library();
  auto host = zolhost::ModuleHandle::SubstituteHost();
  zolhost::Model model;
  const std::string folder = ::testing::TempDir();
  zolhost::OwnedString parameters(u"<store_types>" + Wide(folder) +
                                  u"zol_sources.ini</store_types><stores>" + Wide(folder) +
                                  u"zol_kvrods.ini</stores>");
  int32_t st = 0;
  lib.DriverInit(host.get(), 0, &st);
  zol::Driver* driver = nullptr;
  lib.CreateDriverObject(&driver, &st);
  ASSERT_NE(driver, nullptr);
  lib.SetParameter(driver, parameters.get(), &st);
  lib.Initialize(driver, &st);
  lib.LoadModel(driver, &model, nullptr, 1, &st);
  ASSERT_EQ(st, DataCache::Ok);

  {
    zolhost::Request handles;
    int32_t position = -1;
    lib.GetInstance(driver, model.element(zolhost::kDataStoreManager), nullptr, 0, 1, &position,
                    &handles.get()->values, &st);
    ASSERT_EQ(st, DataCache::Ok);
    ASSERT_EQ(handles.handles().size(), 1u);
    DataCache::IPluginInstanceDa* handle = handles.handles()[0];
    try {
      handle->GetHostPointer();
      ADD_FAILURE() << "nothing was thrown";
    } catch (DataCache::cErrCodeDa code) {
      EXPECT_EQ(code, DataCache::ErrNoHostPointer);
    } catch (...) {
      ADD_FAILURE() << "the code arrived as a foreign exception";
    }
    handle->Release();
  }

  // The driver holds the model's elements until it is destroyed, so it goes before the model.
  lib.DeleteDriverObject(driver);
  for (const auto& element : model.elements()) {
    EXPECT_EQ(element->references(), 0u) << zolhost::ToUtf8(element->name());
    EXPECT_EQ(element->unbalancedReleases(), 0) << zolhost::ToUtf8(element->name());
  }
  lib.DriverInit(host.get(), 1, &st);
  EXPECT_EQ(zolhost::LiveAllocations(), 0u);
}

}  // namespace
