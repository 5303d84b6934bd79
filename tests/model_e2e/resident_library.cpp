// Keeps the driver library loaded for the whole run. Each test loads and unloads it; without this
// every unload would free the library's ICU data and the next test would set it up again.
// External linkage keeps the object reachable until the process ends.
#include <gtest/gtest.h>
#include <zolhost/driver_library.h>

zolhost::DriverLibrary* residentDriverLibrary = nullptr;

namespace {

class ResidentLibrary : public testing::Environment {
 public:
  void SetUp() override { residentDriverLibrary = new zolhost::DriverLibrary(ZOL_DRIVER_PATH); }
};
testing::Environment* const kResidentLibrary =
    testing::AddGlobalTestEnvironment(new ResidentLibrary);

}  // namespace
