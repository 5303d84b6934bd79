// zoldemo [driver-library]: loads the configuration driver as a host does, walks it through its
// start-up, asks it the questions every driver answers, shuts it down and reports the host's
// allocation balance. Exit status 0 when the driver behaved and nothing leaked.
#include <zol/zol.h>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>
#include <zolhost/status_names.h>
#include <zolhost/strings.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

namespace {

void Show(const char* what, int32_t status) {
  std::printf("  %-26s status %3d %s\n", what, status, zolhost::StatusName(status).c_str());
}

int Run(const std::string& path) {
  zolhost::DriverLibrary driver(path);
  zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
  std::printf("driver library: %s\n", path.c_str());

  int32_t st = 0;
  driver.DriverInit(host.get(), 0, &st);
  Show("DriverInit(mode 0)", st);
  if (st != DataCache::Ok) return 1;

  zol::Driver* object = nullptr;
  st = 0;
  driver.CreateDriverObject(&object, &st);
  Show("CreateDriverObject", st);
  if (object == nullptr) return 1;

  std::printf("  supported host functions: ");
  for (int32_t function = 0; function <= 7; ++function) {
    int32_t supported = 0;
    st = 0;
    driver.DetermineSupportedFunctions(object, &function, &supported, &st);
    if (supported == 1) std::printf(" %d", function);
  }
  const int32_t filterOp = 0;
  int32_t supported = -1;
  st = 0;
  driver.DetermineSupportedFilterOp(object, &filterOp, &supported, &st);
  std::printf("\n  filter operation 0 supported: %d\n", supported);

  zolhost::OwnedString parameters(u"<sourcesIni>sources.ini</sourcesIni>");
  const struct {
    const char* name;
    void (*call)(zolhost::DriverLibrary&, zol::Driver*, zolhost::OwnedString&, int32_t*);
  } steps[] = {
      {"SetParameter",
       [](auto& d, auto* o, auto& p, int32_t* s) { d.SetParameter(o, p.get(), s); }},
      {"Initialize", [](auto& d, auto* o, auto&, int32_t* s) { d.Initialize(o, s); }},
      {"SetDefaults",
       [](auto& d, auto* o, auto&, int32_t* s) { d.SetDefaults(o, nullptr, nullptr, s); }},
      {"SwitchLoggingOff",
       [](auto& d, auto* o, auto&, int32_t* s) { d.SwitchLoggingOff(o, nullptr, s); }},
      {"SetLoggingParameters",
       [](auto& d, auto* o, auto&, int32_t* s) { d.SetLoggingParameters(o, nullptr, s); }},
      {"GetPluginDescription",
       [](auto& d, auto* o, auto&, int32_t* s) { d.GetPluginDescription(o, nullptr, nullptr, s); }},
      {"GetPluginFullFilePath",
       [](auto& d, auto* o, auto&, int32_t* s) { d.GetPluginFullFilePath(o, nullptr, s); }},
  };
  for (const auto& step : steps) {
    st = 0;
    step.call(driver, object, parameters, &st);
    Show(step.name, st);
  }

  driver.DeleteDriverObject(object);
  st = 0;
  driver.DriverInit(host.get(), 1, &st);
  Show("DriverInit(mode 1)", st);

  const std::size_t live = zolhost::LiveAllocations();
  std::printf("host arrays still allocated: %zu\n", live);
  return live == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : ZOL_DEFAULT_DRIVER_PATH;
  try {
    return Run(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zoldemo: %s\n", e.what());
    return 2;
  }
}
