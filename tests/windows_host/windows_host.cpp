// A Windows host of the driver: loads zolConfiguration.dll by name with LoadLibraryW, resolves the
// exports with GetProcAddress and calls them through the types of include/zol alone. The host
// kit serves as the host's side (DaNew and DaDelete in zolhost.dll, its application model and
// value requests). Every string the driver hands back is freed with CoTaskMemFree, as a Windows
// host frees them. Exits 0 when every step answered as it should, 1 otherwise.
#include <zol/task_memory.h>
#include <zol/zol.h>
#include <zolhost/allocator.h>
#include <zolhost/app_model.h>
#include <zolhost/requests.h>
#include <zolhost/session.h>
#include <zolhost/strings.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_folder.h"
#include "windows_system.h"

namespace {

using namespace windows_host;

namespace fs = std::filesystem;
using Handle = DataCache::IPluginInstanceDa;

int failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++failures;
}

// The driver's exports, resolved by name like any Windows host does it; false when one is missing.
bool Resolve(zolhost::Exports& x, void* module) {
  bool all = true;
#define WINDOWS_HOST_RESOLVE(Name)                                                 \
  x.Name = reinterpret_cast<zol::Name##Fn>(ProcAddress(module, "ZOL_102_" #Name)); \
  all = all && x.Name != nullptr;
  ZOL_FOR_EACH_EXPORT(WINDOWS_HOST_RESOLVE)
#undef WINDOWS_HOST_RESOLVE
  return all;
}

std::u16string Tagged(std::u16string_view tag, std::u16string_view text) {
  return u"<" + std::u16string(tag) + u">" + std::u16string(text) + u"</" + std::u16string(tag) +
         u">";
}

// A string the driver filled: its text, then its buffer freed with CoTaskMemFree (ole32's, as
// zol/task_memory.h declares it).
std::u16string TakeText(zol::WideString& s) {
  std::u16string text = s.begin != nullptr && s.end >= s.begin
                            ? std::u16string(s.begin, static_cast<std::size_t>(s.end - s.begin))
                            : std::u16string();
  CoTaskMemFree(s.begin);
  s = {nullptr, nullptr, nullptr};
  return text;
}

// The texts of a value request the driver filled; each buffer freed with CoTaskMemFree and the
// element left empty, so that DaDelete has nothing more to free.
std::vector<std::u16string> TakeTexts(zolhost::Request& request) {
  std::vector<std::u16string> texts;
  zol::ValueSeq& values = request.get()->values;
  if (values.type != DataCache::DT_STRING || values.data == nullptr) return texts;
  auto* strings = static_cast<zol::WideString*>(values.data);
  for (int32_t i = 0; i < values.count; ++i) texts.push_back(TakeText(strings[i]));
  return texts;
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE bytes of an ASCII text, as the driver writes its store-types file.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

int Run(const fs::path& scratch) {
  // By name: the system's search finds the DLL in this program's folder.
  void* library = LoadLibraryByName(L"zolConfiguration.dll");
  Check(library != nullptr, "LoadLibraryW(\"zolConfiguration.dll\")");
  if (library == nullptr) return 1;
  zolhost::Exports x;
  const bool resolved = Resolve(x, library);
  Check(resolved, "GetProcAddress finds all 31 exports");
  if (!resolved) return 1;

  const fs::path driverFolder = fs::path(ModuleFileName(library)).parent_path();
  const fs::path storeTypesFile = scratch / "store_types.ini";
  std::optional<zolhost::Session> session;
  try {
    // DriverInit with zolhost.dll, the module that exports DaNew and DaDelete.
    session.emplace(x);
    session->Start(Tagged(u"store_types", storeTypesFile.u16string()) +
                   Tagged(u"stores", (scratch / "stores.ini").u16string()) +
                   Tagged(u"binpath", driverFolder.u16string()) + Tagged(u"major", u"1") +
                   Tagged(u"minor", u"1") + Tagged(u"update", u"0"));
  } catch (const zolhost::StatusError& failed) {
    Check(false, failed.what());
    return 1;
  }
  Check(true, "DriverInit, CreateDriverObject, SetParameter, Initialize and LoadModel");
  zolhost::Model& model = session->model();
  zol::Driver* driver = session->driver();
  int32_t st = 0;

  // The default store types, from ombra.dll beside the driver.
  zolhost::Request list;
  int32_t position = -1;
  st = 0;
  x.GetInstance(driver, model.element(u"store_type"), nullptr, 0, 1000, &position,
                &list.get()->values, &st);
  std::vector<Handle*> storeTypes = list.handles();
  list.Clear();
  Check(st == DataCache::Ok && !storeTypes.empty(), "GetInstance lists the default store types");
  for (Handle* storeType : storeTypes) {
    zolhost::Attribute name(u"name");
    zolhost::Request request(&name);
    st = 0;
    x.GetValues(driver, storeType, request.get(), &st);
    const std::vector<std::u16string> names = TakeTexts(request);
    Check(st == DataCache::Ok && names.size() == 1 && !names[0].empty(), "a store type's name");
    if (names.size() == 1) std::printf("     store type %s\n", zolhost::ToUtf8(names[0]).c_str());
  }

  if (!storeTypes.empty()) {
    Handle* first = storeTypes.front();
    zolhost::Attribute description(u"description");
    zolhost::Request write(&description);
    write.SetStrings({u"Written by a Windows host"});
    st = 0;
    x.SetValues(driver, first, write.get(), &st);
    Check(st == DataCache::Ok, "SetValues writes a store type's description");
    Check(Bytes(storeTypesFile).find(Utf16Le("Description=Written by a Windows host")) !=
              std::string::npos,
          "the description is in store_types.ini");

    zolhost::Request read(&description);
    st = 0;
    x.GetValues(driver, first, read.get(), &st);
    const std::vector<std::u16string> texts = TakeTexts(read);
    Check(st == DataCache::Ok && texts == std::vector<std::u16string>{u"Written by a Windows host"},
          "GetValues reads it back");

    zol::WideString key{nullptr, nullptr, nullptr};
    st = 0;
    x.GetPersistentInstanceKey(driver, first, &key, &st);
    const std::u16string keyText = TakeText(key);
    Check(st == DataCache::Ok && !keyText.empty(),
          "GetPersistentInstanceKey, freed with CoTaskMemFree");
  }
  for (Handle* storeType : storeTypes) storeType->Release();

  Check(session->Close() == DataCache::Ok, "DeleteDriverObject and DriverInit mode 1");
  Check(zolhost::LiveAllocations() == 0, "every DaNew allocation went back through DaDelete");
  FreeLibraryHandle(library);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main() {
  const bool com = InitializeCom();
  int result = 0;
  {
    const zol::test::ScratchFolder scratch("windows-host");
    result = Run(scratch.path());
  }
  if (com) UninitializeCom();
  std::printf("%s\n", result == 0 ? "passed" : "FAILED");
  return result;
}
