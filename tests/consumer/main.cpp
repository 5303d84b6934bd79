// zolconsumer CONFIG-DIR [DRIVER]: a host built against an installed zolConfiguration. It loads the
// driver (by default the installed one its build found), points it at the configuration folder
// CONFIG-DIR, binds the host kit's application model and prints the name of every store type,
// one a line. Exit status 0 when the driver answered every call, 1 when it refused one, 2 when the
// host could not run.
#include <zol/zol.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>
#include <zolhost/requests.h>
#include <zolhost/session.h>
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

std::u16string Tagged(std::u16string_view tag, const fs::path& path) {
  return u"<" + std::u16string(tag) + u">" + path.u16string() + u"</" + std::u16string(tag) + u">";
}

// The store types the driver lists, by name; the session ends the driver on the way out.
std::vector<std::string> StoreTypeNames(zolhost::DriverLibrary& lib, const fs::path& folder) {
  zolhost::Session session(zolhost::ExportsOf(lib));
  // Plug-in modules are looked for beside the driver library, where the installation puts them.
  session.Start(Tagged(u"store_types", folder / "sources.ini") +
                Tagged(u"stores", folder / "kvrods.ini") +
                Tagged(u"binpath", fs::absolute(lib.path()).parent_path()) +
                u"<major>1</major><minor>1</minor><update>0</update>");
  const zolhost::Exports& x = session.exports();
  zol::Driver* driver = session.driver();
  zol::AppElement* storeType = session.element(zolhost::kStoreType);
  int32_t count = 0;
  session.Run("CountInstances store_type",
              [&](int32_t* st) { x.CountInstances(driver, storeType, nullptr, &count, st); });
  zolhost::Request listed;
  int32_t position = 0;
  if (count > 0) {
    session.Run("GetInstance store_type", [&](int32_t* st) {
      x.GetInstance(driver, storeType, nullptr, 0, count, &position, &listed.get()->values, st);
    });
  }
  std::vector<DataCache::IPluginInstanceDa*> handles = listed.handles();
  listed.Clear();
  std::vector<std::string> names;
  zolhost::Attribute name(u"name");
  for (std::size_t i = 0; i < handles.size(); ++i) {
    zolhost::Request request(&name);
    const int32_t status =
        session.Status([&](int32_t* st) { x.GetValues(driver, handles[i], request.get(), st); });
    if (status != DataCache::Ok) {
      for (std::size_t j = i; j < handles.size(); ++j) handles[j]->Release();
      throw zolhost::StatusError("GetValues name", status);
    }
    handles[i]->Release();
    for (const std::u16string& text : request.strings()) names.push_back(zolhost::ToUtf8(text));
  }
  const int32_t shutDown = session.Close();
  if (shutDown != DataCache::Ok) throw zolhost::StatusError("DriverInit mode 1", shutDown);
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
  } catch (const zolhost::StatusError& refused) {
    std::fprintf(stderr, "zolconsumer: %s refused: %s\n", refused.step().c_str(),
                 zolhost::StatusName(refused.status()).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolconsumer: %s\n", e.what());
    return 2;
  }
}
