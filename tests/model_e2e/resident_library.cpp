// Keeps the driver library loaded for the whole run. Each test loads and unloads it; ICU, which
// comes and goes with it, keeps process-wide caches that would otherwise be reported as leaked at
// every unload. External linkage keeps the object reachable until the process ends.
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
