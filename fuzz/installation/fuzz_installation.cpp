// The driver over a hostile installation: everything beside the configuration files that it
// reads. One driver object on an environment of the target's own (its registry file, library
// folder, current directory and temporary folder in a scratch folder), which may fail one chosen
// file operation. The input holds parts, split at each "\n--part--\n":
//   0  the choices below, read as numbers;
//   1  a plug-in module, put as "mod.dll" (or "zlpIndex.dll", the index service's of the default
//      set) in the bin folder, the current directory, the plug-in folder the registry's
//      pluginDirEx names, the library folder or a folder of LD_LIBRARY_PATH;
//   2  "icon.ico" and 3 "cfg.stp", beside the module;
//   4  the registry export file (binDir, pluginDirEx, ProgIDs);
//   5  the store-types file (empty or left out: none, and the first run writes the default set
//      from ombra.dll);
//   6  the additional store-types file, when the parameters name one (empty or left out: none);
//   7  ombra.dll, when the choices replace the real one (or put none at all);
//   8  a journal left beside a configuration file, as a transaction killed part way leaves one:
//      entries split at each "\n--entry--\n", each the name of a file of the configuration
//      folder on its first line and the bytes meant for it after that, written as a journal; or,
//      as the choices say, these bytes as they are;
//   9  files left in the configuration folder, as writers killed before their renames leave their
//      new files: entries split as in part 8, each a file's name on its first line (a writer's
//      new file is ".zolini-NAME-" with 16 hex digits and ".tmp") and its bytes after that.
// Parts 1 to 3 are files only when they are not empty.
// In parts 4 to 6 each "@DIR@" becomes the scratch folder. The store types are listed and every
// attribute of each is read ("icon", "version", "defaultconfiguration", the easy-plugin
// parameterization and the paths among them), then a few changes and reads chosen by the input;
// a ProgID of the input is looked up in the registry as well.
// What must hold: no crash; every file the driver writes still reads; without a failed operation,
// a first run with the real ombra.dll leaves a store-types file, and once the driver object is
// deleted no copy of a resource is left in the temporary folder; nothing the driver allocated
// through the host is left.
#include <fuzzer/FuzzedDataProvider.h>
#include <zolhost/allocator.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_object.h"
#include "driver_session.h"
#include "fault_env.h"
#include "ini/commit_journal.h"
#include "ini/ini_files.h"
#include "linked_exports.h"
#include "sources/guid_services.h"
#include "support/string_base.h"
#include "support/utf8.h"
#include "test_env.h"
#include "fuzz_model.h"
#include "fuzz_require.h"
#include "fuzz_scratch.h"

namespace {

namespace fs = std::filesystem;
using zol::test::Call;
using zol::test::Fault;
using zolfuzz::Pool;
using zoltest::DriverSession;
using zoltest::Handle;

constexpr std::string_view kSeparator = "\n--part--\n";
constexpr size_t kParts = 10;
constexpr std::string_view kEntrySeparator = "\n--entry--\n";
constexpr size_t kMaxStoreTypes = 12;
constexpr size_t kMaxHandles = 32;

// The attributes whose reads reach the installation's files.
constexpr std::u16string_view kInstallationAttributes[] = {u"icon",
                                                           u"version",
                                                           u"defaultconfiguration",
                                                           u"easypluginparam",
                                                           u"filepath",
                                                           u"iconfile",
                                                           u"scriptfile",
                                                           u"guifilepath",
                                                           u"guiprogid",
                                                           u"guiclsid",
                                                           u"type",
                                                           u"model",
                                                           u"importsupported",
                                                           u"exportsupported",
                                                           u"helpfile",
                                                           u"filefilters",
                                                           u"description",
                                                           u"name"};
// What a change may write into an attribute that names a file or a resource.
constexpr std::u16string_view kReferences[] = {u"mod.dll",
                                               u"\"mod.dll\" icofile 301",
                                               u"\"mod.dll\" stpfile 201",
                                               u"icon.ico",
                                               u"cfg.stp",
                                               u"mod.dll,icofile,301",
                                               u"\"mod.dll\" 16 1",
                                               u"",
                                               u"\"nothing.dll\" icofile 1"};
constexpr Call kFaultKinds[] = {
    Call::Stat,     Call::Read,       Call::ResolveLinks, Call::Lock,        Call::CreateBeside,
    Call::Write,    Call::Flush,      Call::Rename,       Call::FlushFolder, Call::CreateTempFile,
    Call::ReadBack, Call::RemoveFile, Call::AnyIo};
constexpr Fault kFaults[] = {Fault::IoError, Fault::NoSpace, Fault::AccessDenied, Fault::TooLarge};

zolhost::Exports exports;
zolhost::ModuleHandle* host = nullptr;
fs::path scratch;
std::string realOmbra;

// The input's parts; those it lacks are empty and missing.
struct Parts {
  std::vector<std::string_view> part;
  explicit Parts(std::string_view input) {
    while (part.size() + 1 < kParts) {
      const size_t at = input.find(kSeparator);
      if (at == std::string_view::npos) break;
      part.push_back(input.substr(0, at));
      input.remove_prefix(at + kSeparator.size());
    }
    part.push_back(input);
  }
  bool has(size_t i) const { return i < part.size() && !part[i].empty(); }
  std::string_view operator[](size_t i) const { return has(i) ? part[i] : std::string_view(); }
};

std::string WithFolder(std::string_view text) {
  std::string out(text);
  const std::string folder = scratch.string();
  for (size_t at = out.find("@DIR@"); at != std::string::npos; at = out.find("@DIR@", at)) {
    out.replace(at, 5, folder);
    at += folder.size();
  }
  return out;
}

std::u16string Wide(const fs::path& path) { return zol::support::DecodeUtf8(path.string()); }

// Puts `bytes` at `path` the way a user may lay out a configuration folder: as the file itself,
// or behind a link (relative or absolute, through a second link), or puts a link that leads
// nowhere, into a folder that is missing, or to itself, or a folder in the file's place.
void PlaceFile(const fs::path& path, const std::string& bytes, FuzzedDataProvider& choices) {
  std::error_code ignored;
  const fs::path elsewhere = scratch / "conf/real" / path.filename();
  switch (choices.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      fs::create_directories(elsewhere.parent_path(), ignored);
      WriteBytes(elsewhere, bytes);
      fs::create_symlink(fs::path("real") / path.filename(), path, ignored);
      break;
    case 1:
      fs::create_directories(elsewhere.parent_path(), ignored);
      WriteBytes(elsewhere, bytes);
      fs::create_symlink(elsewhere, path.string() + ".link", ignored);
      fs::create_symlink(path.filename().string() + ".link", path, ignored);
      break;
    case 2:
      fs::create_symlink(elsewhere, path, ignored);
      break;
    case 3:
      fs::create_symlink(scratch / "missing/folder" / path.filename(), path, ignored);
      break;
    case 4:
      fs::create_symlink(path.filename(), path, ignored);
      break;
    case 5:
      fs::create_directories(path, ignored);
      break;
    default:
      WriteBytes(path, bytes);
      break;
  }
}

// A journal beside one of the configuration files from part 8 (nothing when it is empty).
void PlaceJournal(std::string_view part, FuzzedDataProvider& choices) {
  const char* files[] = {"types.ini", "stores.ini", "additional.ini"};
  const fs::path beside =
      scratch / "conf" / files[choices.ConsumeIntegralInRange<size_t>(0, std::size(files) - 1)];
  if (part.empty()) return;
  if (choices.ConsumeIntegralInRange<int>(0, 3) == 0) {
    WriteBytes(zol::ini::JournalPathOf(beside.string()), std::string(part));
    return;
  }
  std::vector<zol::ini::JournalEntry> entries;
  for (;;) {
    const size_t end = part.find(kEntrySeparator);
    const std::string_view entry = part.substr(0, end);
    const size_t newline = entry.find('\n');
    const std::string_view name = entry.substr(0, newline);
    entries.push_back({(scratch / "conf" / std::string(name)).string(),
                       std::string(newline == std::string_view::npos ? std::string_view()
                                                                     : entry.substr(newline + 1))});
    if (end == std::string_view::npos) break;
    part.remove_prefix(end + kEntrySeparator.size());
  }
  WriteBytes(zol::ini::JournalPathOf(beside.string()), zol::ini::EncodeJournal(entries));
}

// Every entry of part 9 as a file of the configuration folder; a name that leaves the folder is
// left out, since the driver would never look for it there.
void PlaceLeftovers(std::string_view part) {
  while (!part.empty()) {
    const size_t end = part.find(kEntrySeparator);
    const std::string_view entry = part.substr(0, end);
    const size_t newline = entry.find('\n');
    const fs::path name(std::string(entry.substr(0, newline)));
    if (!name.empty() && name.filename() == name && name != "." && name != "..")
      WriteBytes(scratch / "conf" / name,
                 std::string(newline == std::string_view::npos ? std::string_view()
                                                               : entry.substr(newline + 1)));
    if (end == std::string_view::npos) break;
    part.remove_prefix(end + kEntrySeparator.size());
  }
}

// The scratch installation, laid out anew for each input; answers whether it is a first run that
// must succeed: no store-types file, no stores file in the way, the real ombra.dll in the library
// folder.
bool LayOut(const Parts& parts, FuzzedDataProvider& choices) {
  for (const char* folder : {"bin", "cwd", "lib", "ld", "tmp", "plugins/Storlets/FZ", "conf"}) {
    std::error_code ignored;
    fs::remove_all(scratch / folder, ignored);
    fs::create_directories(scratch / folder);
  }
  fs::remove_all(scratch / "missing");
  const char* places[] = {"bin", "cwd", "plugins/Storlets/FZ", "lib", "ld"};
  const fs::path place =
      scratch / places[choices.ConsumeIntegralInRange<size_t>(0, std::size(places) - 1)];
  const char* moduleName = choices.ConsumeBool() ? "mod.dll" : "zlpIndex.dll";
  if (parts.has(1)) WriteBytes(place / moduleName, std::string(parts[1]));
  if (parts.has(2)) WriteBytes(place / "icon.ico", std::string(parts[2]));
  if (parts.has(3)) WriteBytes(place / "cfg.stp", std::string(parts[3]));
  WriteBytes(scratch / "registry.reg", WithFolder(parts[4]));
  if (parts.has(5)) PlaceFile(scratch / "conf/types.ini", WithFolder(parts[5]), choices);
  if (parts.has(6)) PlaceFile(scratch / "conf/additional.ini", WithFolder(parts[6]), choices);
  PlaceJournal(parts[8], choices);
  PlaceLeftovers(parts[9]);
  const bool stores = choices.ConsumeIntegralInRange<int>(0, 3) == 0;
  if (stores) PlaceFile(scratch / "conf/stores.ini", "[M1]\nType=FZ\nName=M1\nParams=a\n", choices);
  switch (choices.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return false;  // no ombra.dll anywhere
    case 1:
      WriteBytes(scratch / "lib/ombra.dll", std::string(parts[7]));
      return false;
    default:
      WriteBytes(scratch / "lib/ombra.dll", realOmbra);
      return !parts.has(5) && !stores;
  }
}

// Every attribute of the installation of up to kMaxStoreTypes store types, and of their filters.
void ReadStoreTypes(DriverSession& session, Pool& pool) {
  std::vector<Handle*> storeTypes;
  session.List(u"store_type", 0, kMaxStoreTypes, storeTypes);
  for (Handle* storeType : storeTypes) {
    for (std::u16string_view attribute : kInstallationAttributes) {
      std::vector<Handle*> related;
      session.Get(storeType, attribute, 1, 1 << 20, nullptr, &related);
      for (Handle* h : related) h->Release();
    }
  }
  pool.Add(storeTypes);
}

void Change(DriverSession& session, Pool& pool, FuzzedDataProvider& choices) {
  switch (choices.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: {
      const std::u16string_view attributes[] = {
          u"filepath",   u"iconfile",  u"defaultconfiguration",
          u"scriptfile", u"guiprogid", u"easypluginparam"};
      const std::u16string_view attribute =
          attributes[choices.ConsumeIntegralInRange<size_t>(0, std::size(attributes) - 1)];
      const std::u16string value =
          choices.ConsumeBool() ? std::u16string(kReferences[choices.ConsumeIntegralInRange<size_t>(
                                      0, std::size(kReferences) - 1)])
                                : zolfuzz::Text(choices, 48);
      session.SetText(pool.Pick(choices), attribute, value);
      break;
    }
    case 1: {
      Handle* created = nullptr;
      session.Create(
          u"store_type",
          {{u"name", zolfuzz::Text(choices, 8)},
           {u"filepath", std::u16string(kReferences[choices.ConsumeIntegralInRange<size_t>(
                             0, std::size(kReferences) - 1)])}},
          created);
      pool.Add(created);
      break;
    }
    case 2:
      session.Refresh();
      break;
    case 3:
      session.Delete(pool.Pick(choices));
      break;
    case 4: {
      std::vector<Handle*> related;
      session.Get(pool.Pick(choices), zolfuzz::Attribute(choices), 1,
                  choices.ConsumeIntegralInRange<int32_t>(-1, 4096), nullptr, &related);
      pool.Add(related);
      break;
    }
    case 5: {
      std::vector<Handle*> listed;
      session.List(zolfuzz::Entity(choices), 0, 64, listed);
      pool.Add(listed);
      break;
    }
    case 6: {
      // The host's transactions, and what the driver tells of the last failure.
      const std::u16string_view methods[] = {u"TransactionBegin", u"TransactionCommit",
                                             u"TransactionDiscard", u"LastFailureGet"};
      const std::u16string_view method =
          methods[choices.ConsumeIntegralInRange<size_t>(0, std::size(methods) - 1)];
      std::u16string answer;
      session.Parameter(
          u"<method><" + std::u16string(method) + u"></" + std::u16string(method) + u"></method>",
          answer);
      break;
    }
    default:
      pool.Drop(choices);
      break;
  }
}

// Whether `file` reads, on the environment that fails nothing, when it is a file (or a link to
// one) and not one of the things PlaceFile puts in a file's place.
bool Reads(zol::platform::Env& env, const fs::path& file) {
  std::error_code ignored;
  if (!fs::is_regular_file(file, ignored)) return true;
  const zol::ini::ReadStatus status = zol::ini::IniFiles::Of(env).Load(file.string()).status;
  return status == zol::ini::ReadStatus::Ok || status == zol::ini::ReadStatus::Missing;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = MakeScratchFolder("installation");
  realOmbra = ReadBytes(ZOL_OMBRA_MODULE);
  if (realOmbra.empty()) std::abort();
  exports = zoltest::StartLinkedDriver(host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Parts parts(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider choices(reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
  const bool firstRun = LayOut(parts, choices);

  zol::test::TestEnv real;
  real.SetVariable("ZOL_REGISTRY_FILE", (scratch / "registry.reg").string());
  real.SetVariable("LD_LIBRARY_PATH", "relative:" + (scratch / "ld").string());
  // Mostly the scratch installation's paths; else the process's own, found as the system finds
  // them (the library folder is then the target's, where no ombra.dll is), and the temporary
  // folder from TMPDIR.
  const bool scratchLibrary = choices.ConsumeIntegralInRange<int>(0, 7) != 0;
  if (scratchLibrary) {
    real.SetLibraryFolder((scratch / "lib").string());
    real.SetExecutablePath((scratch / "bin/host").string());
  }
  real.SetCurrentDirectory((scratch / "cwd").string());
  if (choices.ConsumeIntegralInRange<int>(0, 7) != 0) {
    real.SetTempFolder((scratch / "tmp").string());
  } else {
    real.SetVariable("TMPDIR", (scratch / "tmp").string() + "//");
  }
  zol::test::FaultEnv env(real);
  const bool faulty = choices.ConsumeIntegralInRange<int>(0, 3) == 0;
  if (faulty) {
    const Call kind =
        kFaultKinds[choices.ConsumeIntegralInRange<size_t>(0, std::size(kFaultKinds) - 1)];
    const Fault fault =
        kind == Call::Read && choices.ConsumeBool()
            ? Fault::ShortRead
            : kFaults[choices.ConsumeIntegralInRange<size_t>(0, std::size(kFaults) - 1)];
    env.FailAt(kind, choices.ConsumeIntegralInRange<uint64_t>(1, 48), fault);
  }

  const bool additional = choices.ConsumeBool();
  const fs::path types = scratch / "conf/types.ini";
  const std::u16string parameters =
      zoltest::Tagged(u"store_types", Wide(types)) +
      zoltest::Tagged(u"stores", Wide(scratch / "conf/stores.ini")) +
      (additional
           ? zoltest::Tagged(u"additional_store_types", Wide(scratch / "conf/additional.ini"))
           : u"") +
      zoltest::Tagged(u"binpath", Wide(scratch / "bin") + u"/") + zoltest::Tagged(u"major", u"2") +
      zoltest::Tagged(u"env", choices.ConsumeBool() ? u"97" : u"0");
  {
    int32_t st = DataCache::Ok;
    auto* object = reinterpret_cast<zol::Driver*>(DataCache::NewDriverObject(env, &st));
    Require(object != nullptr && st == DataCache::Ok);
    DriverSession session(exports, parameters, object);
    if (session.ready()) {
      Pool pool(kMaxHandles);
      ReadStoreTypes(session, pool);
      // The first listing wrote the default set.
      if (!faulty && firstRun && scratchLibrary) Require(fs::exists(types));
      for (int i = 0; i < 8 && choices.remaining_bytes() > 0; ++i) {
        Change(session, pool, choices);
        pool.Check(session);
      }
    }
  }
  // ProgIDs are looked up in the same registry file.
  GUID clsid{};
  PlgCfg::CLSIDFromProgID(real, orv::plinth::StringBase(zolfuzz::Text(choices, 32)), &clsid);

  Require(zolhost::LiveAllocations() == 0);
  Require(zolhost::BadReleases() == 0);
  for (const char* file : {"conf/types.ini", "conf/stores.ini", "conf/additional.ini"})
    Require(Reads(real, scratch / file));
  if (!faulty) Require(HoldsNoFile(scratch / "tmp"));
  return 0;
}
