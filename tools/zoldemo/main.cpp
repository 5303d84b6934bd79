// zoldemo [--keep DIR] [driver-library]: loads the configuration driver as a host does, gives it a
// private configuration folder, walks it through start-up, binds the host's application model,
// reads the data store manager, shuts everything down and reports the host's allocation balance.
// The folder is a fresh temporary one, removed at the end; with --keep the given folder is used
// (created when missing) and left in place. Exit status 0 when every step behaved as the driver
// promises and nothing leaked, 1 when a step misbehaved, 2 when the demo could not run at all.
#include <zol/zol.h>
#include <zolhost/allocator.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>
#include <zolhost/requests.h>
#include <zolhost/status_names.h>
#include <zolhost/strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Handle = DataCache::IPluginInstanceDa;

constexpr char16_t kNiceDescriptionRequest[] =
    u"<method><NiceDescriptionGet></NiceDescriptionGet></method>";
constexpr char16_t kStoresFile[] = u"stores.ini";
constexpr char16_t kStoreTypesFile[] = u"store_types.ini";
constexpr char kStoreTypesModule[] = "ombra.dll";

// The configuration folder: a new private one in the temporary folder, removed when this object
// goes away, or one the caller names, which is kept (and made by Create when missing).
class ConfigurationFolder {
 public:
  explicit ConfigurationFolder(const std::string& kept) : keep_(!kept.empty()) {
    if (keep_) {
      path_ = fs::absolute(kept);  // made by Create once the path is known to be usable
      return;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("zoldemo-" + std::to_string(random() % 1000000000u));
      // create_directory answers false for a folder that is there already: never share one.
      if (fs::create_directory(candidate)) {
        fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary configuration folder");
  }
  ConfigurationFolder(const ConfigurationFolder&) = delete;
  ConfigurationFolder& operator=(const ConfigurationFolder&) = delete;
  ~ConfigurationFolder() {
    std::error_code ignored;
    if (!keep_) fs::remove_all(path_, ignored);
  }

  // Makes a kept folder that is missing (a temporary one is there already).
  void Create() const { fs::create_directories(path_); }
  const fs::path& path() const noexcept { return path_; }
  bool kept() const noexcept { return keep_; }

 private:
  bool keep_;
  fs::path path_;
};

// The result of one step: whether the driver behaved, the one-line answer shown beside the
// step's name, and an optional longer text shown on the line below.
struct Outcome {
  bool ok;
  std::string answer;
  std::string detail = {};
};

struct Step {
  std::string name;
  std::function<Outcome()> run;
};

// Runs an export with its status preset to 0, as a host does, and answers the status it left.
int32_t StatusOf(const std::function<void(int32_t*)>& call) {
  int32_t status = DataCache::Ok;
  call(&status);
  return status;
}

Outcome FromStatus(int32_t status) {
  return {status == DataCache::Ok, zolhost::StatusName(status)};
}

// "<tag>text</tag>"; the tagged parameter string has no escaping, so the text must not hold a tag.
std::u16string Tagged(std::u16string_view tag, std::u16string_view text) {
  if (text.find_first_of(u"<>") != std::u16string_view::npos)
    throw std::runtime_error("a path holds '<' or '>', which a parameter string cannot carry");
  return std::u16string(u"<") + std::u16string(tag) + u">" + std::u16string(text) + u"</" +
         std::u16string(tag) + u">";
}

std::string Quoted(const std::vector<std::u16string>& texts) {
  std::string shown;
  for (const std::u16string& text : texts)
    shown += (shown.empty() ? "\"" : ", \"") + zolhost::ToUtf8(text) + "\"";
  return shown.empty() ? "(no values)" : shown;
}

// What is on the disk at `file`: its size and first two bytes, or that it is not there.
std::string Describe(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return "not there";
  std::string shown = std::to_string(size) + " bytes";
  std::ifstream in(file, std::ios::binary);
  char head[2] = {};
  in.read(head, sizeof head);
  for (std::streamsize i = 0; i < in.gcount(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(head[i]));
    shown += (i == 0 ? ", begins" : "") + std::string(hex);
  }
  return shown;
}

bool BeginsWithByteOrderMark(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[2] = {};
  return in.read(head, sizeof head) && head[0] == '\xFF' && head[1] == '\xFE';
}

bool IsNotEmpty(const fs::path& file) { return fs::file_size(file) > 0; }

// The configuration files the parameters name, and what a file the driver wrote looks like.
struct ConfigurationFile {
  std::u16string_view name;
  bool (*wellFormed)(const fs::path&);
};
constexpr ConfigurationFile kConfigurationFiles[] = {
    {kStoresFile, BeginsWithByteOrderMark},
    {kStoreTypesFile, IsNotEmpty},
};

// One host session with the driver: the state the steps share.
struct Session {
  Session(zolhost::DriverLibrary& library, fs::path configurationFolder)
      : lib(library),
        folder(std::move(configurationFolder)),
        driverFolder(fs::absolute(library.path()).parent_path()),
        parameters(Parameters()) {
    for (const ConfigurationFile& file : kConfigurationFiles) {
      if (fs::exists(File(file.name))) foundBefore.emplace_back(file.name);
    }
  }

  zolhost::DriverLibrary& lib;
  zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
  const fs::path folder;
  const fs::path driverFolder;
  // Made before the first step, so that a folder the parameters cannot name stops the demo early.
  const std::u16string parameters;
  zolhost::Model model;  // declared before the driver object it must outlive
  zol::Driver* driver = nullptr;
  zolhost::Request listed;  // the manager's handles from GetInstance
  Handle* byKey = nullptr;  // the manager's handle found by its persistent key
  zolhost::OwnedString key;
  // Configuration files in a kept folder from an earlier run: the driver uses them as they are.
  std::vector<std::u16string> foundBefore;

  fs::path File(std::u16string_view name) const { return folder / fs::path(std::u16string(name)); }
  zol::AppElement* Element(std::u16string_view name) { return model.element(name); }
  Handle* Manager() {
    const auto handles = listed.handles();
    return handles.empty() ? nullptr : handles.front();
  }

  // The initialisation parameters: both configuration files in the folder, plug-ins looked for
  // beside the driver library, and the host's version.
  std::u16string Parameters() const {
    return Tagged(u"store_types", File(kStoreTypesFile).u16string()) +
           Tagged(u"stores", File(kStoresFile).u16string()) +
           Tagged(u"binpath", driverFolder.u16string()) + Tagged(u"major", u"1") +
           Tagged(u"minor", u"1") + Tagged(u"update", u"0");
  }

  int32_t Count(std::u16string_view entity, int32_t* count) {
    return StatusOf(
        [&](int32_t* st) { lib.CountInstances(driver, Element(entity), nullptr, count, st); });
  }

  Outcome ReadText(std::u16string_view attribute, std::u16string_view expected) {
    zolhost::Attribute named(attribute);
    zolhost::Request request(&named);
    const int32_t status =
        StatusOf([&](int32_t* st) { lib.GetValues(driver, Manager(), request.get(), st); });
    const auto texts = request.strings();
    const bool ok = status == DataCache::Ok && texts.size() == 1 && texts[0] == expected;
    return {ok, status == DataCache::Ok ? Quoted(texts) : zolhost::StatusName(status)};
  }

  // The handles of every instance of `entity`, or of a relation attribute of `handle`; the
  // caller releases them.
  std::vector<Handle*> List(std::u16string_view entity) {
    zolhost::Request list;
    int32_t position = -1;
    const int32_t status = StatusOf([&](int32_t* st) {
      lib.GetInstance(driver, Element(entity), nullptr, 0, 1000, &position, &list.get()->values,
                      st);
    });
    std::vector<Handle*> handles = list.handles();
    list.Clear();
    if (status != DataCache::Ok)
      throw std::runtime_error("GetInstance failed: " + zolhost::StatusName(status));
    return handles;
  }
  std::vector<Handle*> Related(Handle* handle, std::u16string_view attribute) {
    zolhost::Attribute named(attribute);
    zolhost::Request request(&named, 1, 1000);
    const int32_t status =
        StatusOf([&](int32_t* st) { lib.GetValues(driver, handle, request.get(), st); });
    std::vector<Handle*> handles = request.handles();
    request.Clear();
    if (status != DataCache::Ok) {
      for (Handle* related : handles) related->Release();
      throw std::runtime_error("GetValues " + zolhost::ToUtf8(attribute) +
                               " failed: " + zolhost::StatusName(status));
    }
    return handles;
  }
  std::u16string Text(Handle* handle, std::u16string_view attribute) {
    zolhost::Attribute named(attribute);
    zolhost::Request request(&named);
    const int32_t status =
        StatusOf([&](int32_t* st) { lib.GetValues(driver, handle, request.get(), st); });
    const auto texts = request.strings();
    if (status != DataCache::Ok || texts.size() != 1)
      throw std::runtime_error("GetValues " + zolhost::ToUtf8(attribute) + " answered " +
                               zolhost::StatusName(status));
    return texts[0];
  }

  // The section names of the store-types file the driver wrote: the store types it must list
  // (the host version of the parameters shows every one, and a set whose search-index store type
  // has no installed product loses that section when it is written).
  std::vector<std::u16string> StoreTypeSections() const {
    std::ifstream in(File(kStoreTypesFile), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The driver writes the set as UTF-16LE after a byte-order mark; section names are ASCII in
    // either form, so an 8-bit file left by an earlier run reads the same way.
    std::u16string text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
      for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else {
      for (char c : bytes) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    std::vector<std::u16string> names;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      std::u16string_view line(text.data() + start, end - start);
      start = end + 1;
      const std::size_t first = line.find_first_not_of(u" \t");
      if (first == std::u16string_view::npos || line[first] != u'[') continue;
      const std::size_t close = line.find(u']', first);
      if (close != std::u16string_view::npos)
        names.emplace_back(line.substr(first + 1, close - first - 1));
    }
    return names;
  }

  // Lists the store types with their aliases and file filters. Each must be one section of the
  // store-types file, each file filter must lead back to its store type, and every count must
  // agree with what was listed.
  Outcome ShowStoreTypes() {
    std::vector<Handle*> storeTypes = List(u"store_type");
    std::vector<Handle*> held = storeTypes;
    std::vector<std::string> lines;  // shown in name order: the driver lists in key order
    std::string failure;
    bool ok = !storeTypes.empty();
    std::vector<std::u16string> names;
    std::size_t filterCount = 0;
    try {
      for (Handle* storeType : storeTypes) {
        const std::u16string name = Text(storeType, u"name");
        names.push_back(name);
        std::string line =
            zolhost::ToUtf8(name) + " (" + zolhost::ToUtf8(Text(storeType, u"alias")) + ")";
        const std::vector<Handle*> filters = Related(storeType, u"filefilters");
        held.insert(held.end(), filters.begin(), filters.end());
        zolhost::Attribute relation(u"filefilters");
        int32_t counted = -1;
        StatusOf([&](int32_t* st) { lib.CountValues(driver, storeType, &relation, &counted, st); });
        ok = ok && counted >= 0 && static_cast<std::size_t>(counted) == filters.size();
        for (std::size_t i = 0; i < filters.size(); ++i) {
          const std::vector<Handle*> owner = Related(filters[i], u"storetype");
          held.insert(held.end(), owner.begin(), owner.end());
          ok = ok && owner.size() == 1 && owner[0]->IsEqual(storeType);
          line += (i == 0 ? ": " : ", ") + zolhost::ToUtf8(Text(filters[i], u"description")) +
                  " *." + zolhost::ToUtf8(Text(filters[i], u"extension"));
        }
        filterCount += filters.size();
        lines.push_back(std::move(line));
      }
    } catch (const std::exception& e) {
      ok = false;
      failure = e.what();
    }
    std::sort(lines.begin(), lines.end());
    if (!failure.empty()) lines.push_back(failure);
    std::string detail;
    for (const std::string& line : lines)
      detail += (detail.empty() ? "" : "\n" + std::string(39, ' ')) + line;
    for (Handle* handle : held) handle->Release();
    std::vector<std::u16string> sections = StoreTypeSections();
    std::sort(sections.begin(), sections.end());
    std::vector<std::u16string> listed = names;
    std::sort(listed.begin(), listed.end());
    ok = ok && listed == sections;
    return Outcome{ok,
                   std::to_string(names.size()) + " store types, " + std::to_string(filterCount) +
                       " file filters" +
                       (listed == sections ? "" : ", not the sections of the file"),
                   detail};
  }

  // Start-up and the questions; each step needs the ones before it to have behaved.
  std::vector<Step> Questions() {
    std::vector<Step> steps = {
        {"DriverInit mode 0",
         [this] {
           return FromStatus(StatusOf([&](int32_t* st) { lib.DriverInit(host.get(), 0, st); }));
         }},
        {"CreateDriverObject",
         [this] {
           Outcome out =
               FromStatus(StatusOf([&](int32_t* st) { lib.CreateDriverObject(&driver, st); }));
           out.ok = out.ok && driver != nullptr;
           return out;
         }},
        {"SetParameter",
         [this] {
           zolhost::OwnedString text(parameters);
           Outcome out =
               FromStatus(StatusOf([&](int32_t* st) { lib.SetParameter(driver, text.get(), st); }));
           out.detail = text.utf8();
           return out;
         }},
        {"Initialize",
         [this] { return FromStatus(StatusOf([&](int32_t* st) { lib.Initialize(driver, st); })); }},
        {"LoadModel mode 1",
         [this] {
           Outcome out = FromStatus(
               StatusOf([&](int32_t* st) { lib.LoadModel(driver, &model, nullptr, 1, st); }));
           const auto& declared = model.declaredNamespaces();
           out.ok = out.ok && declared.size() == 1;
           if (declared.size() == 1) out.answer += ", namespace " + zolhost::ToUtf8(declared[0]);
           return out;
         }},
        {"GetParameter NiceDescriptionGet",
         [this] {
           zolhost::OwnedString request(kNiceDescriptionRequest);
           int32_t answered = -1;
           const int32_t status = StatusOf(
               [&](int32_t* st) { answered = lib.GetParameter(driver, request.get(), st); });
           const bool ok = status == DataCache::Ok && answered == 1 &&
                           request.view().find(u"<NiceDescriptionGetresponse><nicename>") !=
                               std::u16string_view::npos;
           return Outcome{
               ok, "answered " + std::to_string(answered) + ", " + zolhost::StatusName(status),
               request.utf8()};
         }},
        {"CountInstances data_store_manager",
         [this] {
           int32_t count = -1;
           const int32_t status = Count(u"data_store_manager", &count);
           return Outcome{status == DataCache::Ok && count == 1, std::to_string(count)};
         }},
        {"GetInstance data_store_manager",
         [this] {
           int32_t position = -1;
           const int32_t status = StatusOf([&](int32_t* st) {
             lib.GetInstance(driver, Element(u"data_store_manager"), nullptr, 0, 10, &position,
                             &listed.get()->values, st);
           });
           const std::size_t handles = listed.handles().size();
           return Outcome{
               status == DataCache::Ok && handles == 1 && position == 0,
               std::to_string(handles) + " handle(s) from position " + std::to_string(position)};
         }},
    };
    const struct {
      std::u16string_view attribute, expected;
    } texts[] = {
        {u"name", u"Data store manager"},
        {u"version", u"1.0.1"},
        {u"description", u"ZOL data store manager"},
    };
    for (const auto& text : texts) {
      steps.push_back({"GetValues " + zolhost::ToUtf8(text.attribute),
                       [this, text] { return ReadText(text.attribute, text.expected); }});
    }
    const std::vector<Step> more = {
        {"GetPersistentInstanceKey",
         [this] {
           Outcome out = FromStatus(StatusOf([&](int32_t* st) {
             lib.GetPersistentInstanceKey(driver, Manager(), key.get(), st);
           }));
           out.ok = out.ok && !key.view().empty();
           if (out.ok) out.answer = key.utf8();
           return out;
         }},
        {"GetInstanceByPersistentInstanceKey",
         [this] {
           const int32_t status = StatusOf([&](int32_t* st) {
             lib.GetInstanceByPersistentInstanceKey(driver, key.get(), &byKey, st);
           });
           const bool same = byKey != nullptr && byKey->IsEqual(Manager());
           return Outcome{status == DataCache::Ok && same,
                          same ? "the instance listed above" : zolhost::StatusName(status)};
         }},
        {"CountValues storetypes",
         [this] {
           // The relation lists the store-type entity's instances: all three counts agree.
           zolhost::Attribute relation(u"storetypes");
           zolhost::Request values(&relation, 1, 1000);
           int32_t count = -1, instances = -1;
           const int32_t status = StatusOf([&](int32_t* st) {
             lib.CountValues(driver, Manager(), &relation, &count, st);
             lib.GetValues(driver, Manager(), values.get(), st);
           });
           const auto handles = values.handles();
           for (Handle* handle : handles) handle->Release();
           const bool ok = status == DataCache::Ok &&
                           Count(u"store_type", &instances) == DataCache::Ok && count >= 0 &&
                           static_cast<std::size_t>(count) == handles.size() && count == instances;
           return Outcome{
               ok, std::to_string(count) + " (GetValues " + std::to_string(handles.size()) +
                       " handles, CountInstances store_type " + std::to_string(instances) + ")"};
         }},
        {"store types of " + std::string(kStoreTypesModule), [this] { return ShowStoreTypes(); }},
        {"Refresh",
         [this] {
           lib.Refresh(driver);
           const int32_t status =
               StatusOf([&](int32_t* st) { lib.IsInstanceIdValid(driver, byKey, st); });
           return Outcome{status == DataCache::Ok,
                          "manager handle still valid: " + zolhost::StatusName(status)};
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  }

  // What the driver keeps on the disk. It writes the configuration files when store types or
  // stores are first read: the stores file empty apart from the byte order mark FF FE, the
  // store-types file as the default set carried by the module beside the driver library.
  std::vector<Step> Files() {
    std::vector<Step> steps = {
        {"module " + std::string(kStoreTypesModule),
         [this] {
           return Outcome{true, Describe(driverFolder / kStoreTypesModule)};
         }},
    };
    for (const ConfigurationFile& file : kConfigurationFiles) {
      steps.push_back({"file " + zolhost::ToUtf8(file.name), [this, file] {
                         const fs::path path = File(file.name);
                         if (std::find(foundBefore.begin(), foundBefore.end(), file.name) !=
                             foundBefore.end())
                           return Outcome{true, Describe(path) + ", there before the demo"};
                         if (!fs::exists(path))
                           return Outcome{true,
                                          "not there: written when store types or stores "
                                          "are first read"};
                         return Outcome{file.wellFormed(path), Describe(path)};
                       }});
    }
    return steps;
  }

  // Shut-down, run whatever happened in the steps before.
  std::vector<Step> ShutDown() {
    return {
        {"release handles",
         [this] {
           std::vector<Handle*> handles = listed.handles();
           if (byKey != nullptr) handles.push_back(byKey);
           bool last = true;
           for (Handle* handle : handles) last = handle->Release() == 0 && last;
           listed.Clear();
           byKey = nullptr;
           return Outcome{last,
                          std::to_string(handles.size()) + " released, each its last reference"};
         }},
        {"DeleteDriverObject",
         [this] {
           lib.DeleteDriverObject(driver);
           driver = nullptr;
           uint32_t references = 0;
           int unbalanced = 0;
           for (const auto& element : model.elements()) {
             references += element->references();
             unbalanced += element->unbalancedReleases();
           }
           return Outcome{references == 0 && unbalanced == 0,
                          "element references left " + std::to_string(references)};
         }},
        {"DriverInit mode 1",
         [this] {
           return FromStatus(StatusOf([&](int32_t* st) { lib.DriverInit(host.get(), 1, st); }));
         }},
        {"host allocation balance",
         [] {
           const std::size_t live = zolhost::LiveAllocations();
           const int bad = zolhost::BadReleases();
           return Outcome{live == 0 && bad == 0, std::to_string(live) +
                                                     " arrays still allocated, " +
                                                     std::to_string(bad) + " bad releases"};
         }},
    };
  }
};

// Runs the steps in order and prints each; answers false at the first one that misbehaved when
// `stopAtFailure`, else after all of them.
bool RunSteps(const char* heading, const std::vector<Step>& steps, bool stopAtFailure) {
  std::printf("%s\n", heading);
  bool allOk = true;
  for (const Step& step : steps) {
    const Outcome out = step.run();
    std::printf("  %-36s %s%s\n", step.name.c_str(), out.answer.c_str(),
                out.ok ? "" : "   <-- MISBEHAVED");
    if (!out.detail.empty()) std::printf("  %-36s %s\n", "", out.detail.c_str());
    allOk = allOk && out.ok;
    if (!out.ok && stopAtFailure) break;
  }
  return allOk;
}

int Run(const std::string& driverPath, const std::string& keptFolder) {
  // By its absolute path: the driver finds "ombra.dll" in its own folder only when it knows
  // where that is, and never looks in the current directory.
  zolhost::DriverLibrary lib(fs::absolute(driverPath).string());
  const ConfigurationFolder folder(keptFolder);
  Session session(lib, folder.path());
  folder.Create();
  std::printf("driver library        %s\n", driverPath.c_str());
  std::printf("configuration folder  %s (%s)\n\n", folder.path().string().c_str(),
              folder.kept() ? "kept" : "removed at the end");

  const bool answered = RunSteps("start-up and questions", session.Questions(), true);
  const bool files = answered && RunSteps("configuration on the disk", session.Files(), false);
  const bool shutDown = RunSteps("shut-down", session.ShutDown(), false);
  const bool ok = answered && files && shutDown;
  std::printf("\n%s\n", ok ? "every step behaved" : "a step misbehaved");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string driverPath = ZOL_DEFAULT_DRIVER_PATH;
  std::string keptFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--keep" && i + 1 < argc) {
      keptFolder = argv[++i];
    } else if (!arg.starts_with("-")) {
      driverPath = arg;
    } else {
      std::fprintf(stderr, "usage: zoldemo [--keep DIR] [driver-library]\n");
      return 2;
    }
  }
  try {
    return Run(driverPath, keptFolder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zoldemo: %s\n", e.what());
    return 2;
  }
}
