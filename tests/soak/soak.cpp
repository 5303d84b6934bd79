// soak [--processes N] [--operations N] [--seed N] [--folder DIR] [driver-library]
//
// Several processes, each with its own driver object, on one shared configuration folder: each
// creates, renames, writes and deletes store types, file filters and store definitions of its own
// (named after the process) at random, and reads, lists and refreshes everything. Then one more
// session checks what they left: every store definition a process created and did not delete is
// there once, with the last parameter the process wrote; no name is listed twice; every file
// reads. Each process's host allocation balance must be zero, and each reports how much its
// resident memory grew after a warm-up, scaled to 100,000 operations.
// Exit status 0 when all of that holds, 1 otherwise.
#include <sys/wait.h>
#include <unistd.h>
#include <zol/zol.h>
#include <zolhost/allocator.h>
#include <zolhost/driver_library.h>
#include <zolhost/status_names.h>
#include <zolhost/strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver_session.h"
#include "ini/ini_files.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using zoltest::DriverSession;
using zoltest::Handle;

struct Options {
  int processes = 4;
  long operations = 300;
  unsigned seed = 1;
  std::string folder;
  std::string library = ZOL_DRIVER_PATH;
};

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::string A(std::u16string_view text) { return zolhost::ToUtf8(text); }

std::u16string Parameters(const fs::path& folder) {
  return zoltest::Tagged(u"store_types", (folder / "types.ini").u16string()) +
         zoltest::Tagged(u"stores", (folder / "stores.ini").u16string()) +
         zoltest::Tagged(u"binpath", (folder / "bin/").u16string()) +
         zoltest::Tagged(u"major", u"2") +
         zoltest::Tagged(u"env", u"97");  // store types and file filters may be made and deleted
}

// Resident memory of this process in bytes.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// One live instance this process made, with the handle it holds on it.
struct Owned {
  std::u16string name;
  Handle* handle = nullptr;
};

constexpr size_t kMostOfAKind = 16;

class Worker {
 public:
  Worker(DriverSession& session, int id, unsigned seed)
      : s_(session), id_(id), random_(seed * 7919u + id) {}
  ~Worker() {
    for (auto* list : {&types_, &filters_, &stores_}) {
      for (Owned& o : *list) o.handle->Release();
    }
  }

  // One random operation; false (with a message) when the driver answered what it must not. The
  // number of objects a process holds is bounded (a creation beyond it deletes instead), so that
  // the files and the model stay the same size however long the run, and memory can stay flat.
  bool Step() {
    switch (Pick(12)) {
      case 0:
        return types_.size() < kMostOfAKind / 2 ? CreateStoreType() : DeleteOwn(types_, true);
      case 1:
        return RenameStoreType();
      case 2:
        return WriteStoreType();
      case 3:
        return DeleteOwn(types_, /*storeType=*/true);
      case 4:
        return filters_.size() < kMostOfAKind ? CreateFileFilter() : DeleteOwn(filters_, false);
      case 5:
        return DeleteOwn(filters_, false);
      case 6:
      case 7:
        return stores_.size() < kMostOfAKind ? CreateStore() : DeleteOwn(stores_, false);
      case 8:
        return WriteStore();
      case 9:
        return DeleteOwn(stores_, false);
      case 10:
        s_.Refresh();
        return true;
      default:
        return ReadEverything();
    }
  }

  // The store definitions this process made and did not delete, with their last parameter.
  const std::map<std::u16string, std::u16string>& expected() const { return parameters_; }
  const std::string& failure() const { return failure_; }

 private:
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  std::u16string NextName(const char* kind) {
    return U("w" + std::to_string(id_) + kind + std::to_string(++serial_));
  }

  bool Fail(const std::string& what, int32_t status) {
    failure_ = what + " answered " + zolhost::StatusName(status);
    return false;
  }

  bool CreateStoreType() {
    const std::u16string name = NextName("t");
    Handle* created = nullptr;
    const int32_t status =
        s_.Create(u"store_type", {{u"name", name}, {u"filepath", u"soak.dll"}}, created);
    if (status != DataCache::Ok) return Fail("creating store type " + A(name), status);
    types_.push_back({name, created});
    return true;
  }

  bool RenameStoreType() {
    if (types_.empty()) return true;
    Owned& type = types_[Pick(types_.size())];
    const std::u16string name = NextName("t");
    const int32_t status = s_.SetText(type.handle, u"name", name);
    if (status != DataCache::Ok) return Fail("renaming store type " + A(type.name), status);
    // Its store definitions follow it; what this process checks of them is unchanged.
    type.name = name;
    return true;
  }

  bool WriteStoreType() {
    if (types_.empty()) return true;
    Owned& type = types_[Pick(types_.size())];
    const std::u16string value = U("v" + std::to_string(++serial_));
    const std::u16string_view attribute = Pick(2) == 0 ? u"alias" : u"description";
    int32_t status = s_.SetText(type.handle, attribute, value);
    if (status != DataCache::Ok) return Fail("writing " + A(attribute), status);
    std::u16string read;
    status = s_.GetText(type.handle, attribute, read);
    if (status != DataCache::Ok || read != value)
      return Fail("reading back " + A(attribute) + " as " + A(read), status);
    return true;
  }

  bool CreateFileFilter() {
    if (types_.empty()) return true;
    Owned& type = types_[Pick(types_.size())];
    const std::u16string extension = U("e" + std::to_string(++serial_));
    Handle* created = nullptr;
    const int32_t status = s_.Create(u"file_filter",
                                     {{u"extension", extension},
                                      {u"description", u"soak files"},
                                      {u"storetype", {}, type.handle}},
                                     created);
    if (status != DataCache::Ok) return Fail("creating file filter " + A(extension), status);
    filters_.push_back({extension, created});
    return true;
  }

  // A store definition of one of this process's store types, or of a default one that no process
  // deletes.
  bool CreateStore() {
    Handle* type = nullptr;
    std::vector<Handle*> defaults;
    if (!types_.empty() && Pick(2) == 0) {
      type = types_[Pick(types_.size())].handle;
    } else {
      const int32_t status = s_.List(u"store_type", 0, 1000, defaults);
      if (status != DataCache::Ok) return Fail("listing store types", status);
      for (Handle* h : defaults) {
        std::u16string name;
        if (type == nullptr && s_.GetText(h, u"name", name) == DataCache::Ok && name == u"CSV")
          type = h;
      }
    }
    bool ok = true;
    if (type != nullptr) {
      const std::u16string name = NextName("s");
      const std::u16string parameter = U("<p>" + std::to_string(++serial_) + "</p>");
      Handle* created = nullptr;
      const int32_t status = s_.Create(
          u"store_definition",
          {{u"name", name}, {u"parameter", parameter}, {u"storetype", {}, type}}, created);
      if (status == DataCache::Ok) {
        stores_.push_back({name, created});
        parameters_[name] = parameter;
      } else {
        ok = Fail("creating store definition " + A(name), status);
      }
    }
    for (Handle* h : defaults) h->Release();
    return ok;
  }

  bool WriteStore() {
    if (stores_.empty()) return true;
    Owned& store = stores_[Pick(stores_.size())];
    const std::u16string parameter = U("<p>" + std::to_string(++serial_) + "</p>");
    const int32_t status = s_.SetText(store.handle, u"parameter", parameter);
    if (status != DataCache::Ok) return Fail("writing the parameter of " + A(store.name), status);
    parameters_[store.name] = parameter;
    return true;
  }

  bool DeleteOwn(std::vector<Owned>& list, bool storeType) {
    if (list.empty()) return true;
    const size_t i = Pick(list.size());
    Owned owned = list[i];
    if (storeType) {
      // Its store definitions go with it: forget those of this process that it held.
      std::vector<Handle*> definitions;
      int32_t status = s_.Get(owned.handle, u"storedefinitions", 1, 1000, nullptr, &definitions);
      if (status != DataCache::Ok)
        return Fail("listing the store definitions of " + A(owned.name), status);
      for (Handle* d : definitions) {
        for (size_t j = 0; j < stores_.size(); ++j) {
          if (!stores_[j].handle->IsEqual(d)) continue;
          parameters_.erase(stores_[j].name);
          stores_[j].handle->Release();
          stores_.erase(stores_.begin() + static_cast<std::ptrdiff_t>(j));
          break;
        }
        d->Release();
      }
      // And its file filters.
      std::vector<Owned> kept;
      for (Owned& f : filters_) {
        std::vector<Handle*> owner;
        if (s_.Get(f.handle, u"storetype", 1, 1, nullptr, &owner) == DataCache::Ok &&
            owner.size() == 1 && owner[0]->IsEqual(owned.handle)) {
          f.handle->Release();
        } else {
          kept.push_back(f);
        }
        for (Handle* h : owner) h->Release();
      }
      filters_ = kept;
    }
    const int32_t status = s_.Delete(owned.handle);
    if (status != DataCache::Ok) return Fail("deleting " + A(owned.name), status);
    owned.handle->Release();
    list.erase(std::find_if(list.begin(), list.end(),
                            [&](const Owned& o) { return o.handle == owned.handle; }));
    if (!storeType) parameters_.erase(owned.name);
    return true;
  }

  // Lists every entity, reads a few attributes of each instance and checks that no name is
  // listed twice and that each of this process's own store types and store definitions is there.
  bool ReadEverything() {
    for (std::u16string_view entity : {u"store_type", u"store_definition", u"file_filter"}) {
      std::vector<Handle*> listed;
      const int32_t status = s_.List(entity, 0, 100000, listed);
      if (status != DataCache::Ok) return Fail("listing " + A(entity), status);
      std::set<std::u16string> names;
      bool ok = true;
      for (Handle* h : listed) {
        std::u16string name, key;
        const std::u16string_view attribute = entity == u"file_filter" ? u"extension" : u"name";
        // An instance whose section another process took away reads an empty name until the next
        // refresh drops it.
        if (s_.GetText(h, attribute, name) == DataCache::Ok && entity != u"file_filter" &&
            !name.empty() && !names.insert(name).second)
          ok = Fail(A(entity) + " " + A(name) + " listed twice", DataCache::Ok);
        s_.Key(h, key);
        std::u16string ignored;
        s_.GetText(h, entity == u"store_definition" ? u"parameter" : u"description", ignored);
        h->Release();
      }
      if (!ok) return false;
    }
    return true;
  }

  DriverSession& s_;
  int id_;
  std::mt19937 random_;
  long serial_ = 0;
  std::vector<Owned> types_, filters_, stores_;
  std::map<std::u16string, std::u16string> parameters_;
  std::string failure_;
};

// One worker process: its own driver, `operations` random steps, then the balance.
int RunWorker(const Options& options, int id, const fs::path& folder) {
  try {
    zolhost::DriverLibrary library(options.library);
    zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
    int32_t st = DataCache::Ok;
    library.DriverInit(host.get(), 0, &st);
    if (st != DataCache::Ok)
      throw std::runtime_error("DriverInit answered " + zolhost::StatusName(st));
    long residentAtWarmUp = 0;
    const long warmUp = options.operations / 10;
    {
      DriverSession session(zolhost::ExportsOf(library), Parameters(folder));
      if (!session.ready())
        throw std::runtime_error("start-up answered " + zolhost::StatusName(session.status()));
      Worker worker(session, id, options.seed);
      for (long i = 0; i < options.operations; ++i) {
        if (i == warmUp) residentAtWarmUp = ResidentBytes();
        if (!worker.Step())
          throw std::runtime_error("operation " + std::to_string(i) + ": " + worker.failure());
      }
      const long growth = ResidentBytes() - residentAtWarmUp;
      const long measured = options.operations - warmUp;
      std::printf(
          "process %d: resident memory %+ld KiB over %ld operations after warm-up, %+.0f KiB per "
          "100,000\n",
          id, growth / 1024, measured, measured > 0 ? growth / 1024.0 * 100000.0 / measured : 0.0);
      std::ofstream out(folder / ("expected-" + std::to_string(id)));
      for (const auto& [name, parameter] : worker.expected())
        out << A(name) << '\t' << A(parameter) << '\n';
    }
    library.DriverInit(host.get(), 1, &st);
    if (zolhost::LiveAllocations() != 0 || zolhost::BadReleases() != 0) {
      throw std::runtime_error(
          "host allocations left: " + std::to_string(zolhost::LiveAllocations()) +
          ", bad releases: " + std::to_string(zolhost::BadReleases()));
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "process %d: %s\n", id, e.what());
    return 1;
  }
}

// The check after all workers: what they expect is there, once, and every file reads.
int Check(const Options& options, const fs::path& folder) {
  zolhost::DriverLibrary library(options.library);
  zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
  int32_t st = DataCache::Ok;
  library.DriverInit(host.get(), 0, &st);
  int failures = 0;
  {
    DriverSession session(zolhost::ExportsOf(library), Parameters(folder));
    if (!session.ready()) {
      std::fprintf(stderr, "check: start-up answered %s\n",
                   zolhost::StatusName(session.status()).c_str());
      return 1;
    }
    std::map<std::string, std::vector<std::string>> listed;  // name -> parameters seen
    std::vector<Handle*> stores;
    st = session.List(u"store_definition", 0, 1000000, stores);
    if (st != DataCache::Ok) ++failures;
    for (Handle* h : stores) {
      std::u16string name, parameter;
      session.GetText(h, u"name", name);
      session.GetText(h, u"parameter", parameter);
      listed[A(name)].push_back(A(parameter));
      h->Release();
    }
    for (const auto& [name, parameters] : listed) {
      if (parameters.size() > 1) {
        std::fprintf(stderr, "check: store definition %s listed %zu times\n", name.c_str(),
                     parameters.size());
        ++failures;
      }
    }
    for (int id = 0; id < options.processes; ++id) {
      std::ifstream in(folder / ("expected-" + std::to_string(id)));
      std::string line;
      while (std::getline(in, line)) {
        const std::string name = line.substr(0, line.find('\t'));
        const std::string parameter = line.substr(line.find('\t') + 1);
        auto it = listed.find(name);
        if (it == listed.end() || it->second.front() != parameter) {
          std::fprintf(stderr,
                       "check: store definition %s of process %d: %s, expected parameter %s\n",
                       name.c_str(), id,
                       it == listed.end() ? "missing" : ("parameter " + it->second.front()).c_str(),
                       parameter.c_str());
          ++failures;
        }
      }
    }
    std::vector<Handle*> types;
    session.List(u"store_type", 0, 1000000, types);
    std::set<std::string> typeNames;
    for (Handle* h : types) {
      std::u16string name;
      session.GetText(h, u"name", name);
      if (!typeNames.insert(A(name)).second) {
        std::fprintf(stderr, "check: store type %s listed twice\n", A(name).c_str());
        ++failures;
      }
      h->Release();
    }
    std::printf("check: %zu store types, %zu store definitions\n", typeNames.size(), listed.size());
  }
  for (const char* file : {"types.ini", "stores.ini"}) {
    zol::ini::IniFiles& files = zol::ini::IniFiles::Of(zol::platform::Env::Default());
    const auto status = files.Load((folder / file).string()).status;
    if (status != zol::ini::ReadStatus::Ok) {
      std::fprintf(stderr, "check: %s does not read: %s\n", file, zol::ini::Describe(status));
      ++failures;
    }
  }
  library.DriverInit(host.get(), 1, &st);
  if (zolhost::LiveAllocations() != 0) ++failures;
  return failures == 0 ? 0 : 1;
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--processes") {
      options.processes = std::stoi(next());
    } else if (arg == "--operations") {
      options.operations = std::stol(next());
    } else if (arg == "--seed") {
      options.seed = static_cast<unsigned>(std::stoul(next()));
    } else if (arg == "--folder") {
      options.folder = next();
    } else {
      options.library = arg;
    }
  }
  if (options.processes < 1 || options.operations < 1)
    throw std::runtime_error("processes and operations must be positive");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = Parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soak: %s\n", e.what());
    return 2;
  }
  // A folder given is the caller's and stays; else the run's own, removed at the end.
  std::optional<zol::test::ScratchFolder> scratch;
  if (options.folder.empty()) scratch.emplace("soak");
  const fs::path folder = scratch ? scratch->path() : fs::path(options.folder);
  fs::create_directories(folder / "bin");
  std::fflush(stdout);
  std::vector<pid_t> workers;
  for (int id = 0; id < options.processes; ++id) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int status = RunWorker(options, id, folder);
      std::fflush(stdout);
      ::_exit(status);
    }
    workers.push_back(pid);
  }
  int failures = 0;
  for (pid_t pid : workers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  if (failures == 0) failures += Check(options, folder);
  std::printf("soak: %s\n", failures == 0 ? "passed" : "FAILED");
  return failures == 0 ? 0 : 1;
}
