// zolconsumer CONFIG-DIR [DRIVER]: a host built against an installed zolConfiguration. It loads the
// driver (by default the installed one its build found), points it at the configuration folder
// CONFIG-DIR, binds the host kit's application model and prints the name of every store type,
// one a line. Exit status 0 when the driver answered every call, 1 when it refused one, 2 when the
// host could not run.
#include <zol/zol.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>
#include <zolhost/requests.h>
#include <zolhost/status_names.h>
#include <zolhost/strings.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Thrown when the driver refuses a call: the call's name and the status it left.
struct Refused {
  const char* call;
  int32_t status;
};

void Check(const char* call, int32_t status) {
  if (status != DataCache::Ok) throw Refused{call, status};
}

std::u16string Tagged(std::u16string_view tag, const fs::path& path) {
  return u"<" + std::u16string(tag) + u">" + path.u16string() + u"</" + std::u16string(tag) + u">";
}

// The store types the driver lists, by name; the driver object is deleted on the way out.
std::vector<std::string> StoreTypeNames(zolhost::DriverLibrary& lib, const fs::path& folder) {
  zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
  zolhost::Model model;  // outlives the driver object, which holds its elements
  int32_t st = DataCache::Ok;
  lib.DriverInit(host.get(), 0, &st);
  Check("DriverInit", st);
  zol::Driver* driver = nullptr;
  lib.CreateDriverObject(&driver, &st);
  Check("CreateDriverObject", st);
  std::vector<std::string> names;
  try {
    // Plug-in modules are looked for beside the driver library, where the installation puts them.
    zolhost::OwnedString parameters(
        Tagged(u"store_types", folder / "sources.ini") + Tagged(u"stores", folder / "kvrods.ini") +
        Tagged(u"binpath", fs::absolute(lib.path()).parent_path()) +
        u"<major>1</major><minor>1</minor><update>0</update>");
    lib.SetParameter(driver, parameters.get(), &st);
    Check("SetParameter", st);
    lib.Initialize(driver, &st);
    Check("Initialize", st);
    lib.LoadModel(driver, &model, nullptr, 1, &st);
    Check("LoadModel", st);

    zol::AppElement* storeType = model.element(zolhost::kStoreType);
    int32_t count = 0;
    lib.CountInstances(driver, storeType, nullptr, &count, &st);
    Check("CountInstances store_type", st);
    zolhost::Request listed;
    int32_t position = 0;
    if (count > 0) {
      lib.GetInstance(driver, storeType, nullptr, 0, count, &position, &listed.get()->values, &st);
      Check("GetInstance store_type", st);
    }
    zolhost::Attribute name(u"name");
    for (DataCache::IPluginInstanceDa* handle : listed.handles()) {
      zolhost::Request request(&name);
      lib.GetValues(driver, handle, request.get(), &st);
      handle->Release();
      Check("GetValues name", st);
      for (const std::u16string& text : request.strings()) names.push_back(zolhost::ToUtf8(text));
    }
  } catch (...) {
    lib.DeleteDriverObject(driver);
    throw;
  }
  lib.DeleteDriverObject(driver);
  lib.DriverInit(host.get(), 1, &st);
  Check("DriverInit mode 1", st);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: zolconsumer CONFIG-DIR [DRIVER]\n");
    return 2;
  }
  try {
    zolhost::DriverLibrary lib(argc == 3 ? argv[2] : ZOL_INSTALLED_DRIVER);
    std::fprintf(stderr, "driver %s\n", lib.path().c_str());
    for (const std::string& name : StoreTypeNames(lib, argv[1])) std::printf("%s\n", name.c_str());
    return 0;
  } catch (const Refused& refused) {
    std::fprintf(stderr, "zolconsumer: %s refused: %s\n", refused.call,
                 zolhost::StatusName(refused.status).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolconsumer: %s\n", e.what());
    return 2;
  }
}
