// The driver through its exports, the value layer and the model together: random sequences of
// entity operations. Each input is a host session on a scratch configuration folder: its first
// bytes choose the store-types and stores files (the default set, a small set with file filters
// and a source whose store type is gone, or fuzzed bytes), the rest is decoded into a sequence of
// export calls (listing windows, reads and writes of attributes and relations, creations,
// deletions, refreshes, channel operations, persistent keys, method requests) with handles and
// texts, interleaved with edits of the files from outside.
// What must hold: no crash; every handle the driver answered is valid or reports 34, and one that
// reported 34 does so for good and for every operation; a creation answers a handle exactly when
// it succeeds, and so does a look-up by key, which finds the very instance that gave the key;
// every file still reads; once every handle is released and the driver object deleted, nothing
// the driver allocated through the host is left.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "driver_session.h"
#include "linked_exports.h"
#include "ini/ini_files.h"
#include "platform/env.h"
#include "fuzz_model.h"
#include "fuzz_require.h"
#include "fuzz_scratch.h"

namespace {

namespace fs = std::filesystem;
namespace ini = zol::ini;
using zolfuzz::Attribute;
using zolfuzz::Entity;
using zolfuzz::Pool;
using zolfuzz::Text;
using zoltest::DriverSession;
using zoltest::Handle;
using zoltest::InitialValue;

constexpr size_t kMaxCalls = 48;
constexpr size_t kMaxHandles = 32;

constexpr const char* kFiles[] = {"types.ini", "stores.ini"};

// A small configuration whose store types have file filters of both kinds, and whose sources
// include one of a store type that is gone; and what another process may write over it.
constexpr const char* kSmallTypes =
    "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|Text|*.txt; *.log|\n"
    "DefaultFileFilter=*.csv\nUserFileFilter=Mine|*.my\n"
    "[Old]\ntype=Old\nPlugIn=o.dll\nFileFilter=Old files|*.old\n"
    "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\nEasyPluginParam=<easypluginparameterization/>\n";
constexpr const char* kSmallStores =
    "[M1]\nType=Csv\nName=M1\nParams=a\n[M2]\nType=Gone\nName=M2\nParams=b\n[M3]\nType=Old\nName="
    "M3\nParams=c\n";
constexpr const char* kOutsideWrites[] = {
    kSmallTypes,
    "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|\n",
    "[Old]\ntype=Old\nPlugIn=o.dll\n[New]\ntype=New\nPlugIn=n.dll\nFileFilter=N|*.n;*.m|\n",
    kSmallStores,
    "[M9]\nType=Csv\nName=M9\n",
    "",
};

zolhost::Exports exports;
zolhost::ModuleHandle* host = nullptr;
fs::path scratch;
std::string defaultStoreTypes;

std::string Path(const char* name) { return (scratch / name).string(); }

std::vector<InitialValue> InitialValues(std::u16string_view entity, FuzzedDataProvider& input,
                                        Pool& pool) {
  std::vector<InitialValue> values;
  if (entity == u"store_type") {
    values = {{u"name", Text(input)}, {u"filepath", Text(input)}};
  } else if (entity == u"store_definition") {
    values = {{u"name", Text(input)},
              {u"parameter", Text(input, 64)},
              {u"storetype", {}, pool.Pick(input)}};
  } else if (entity == u"file_filter") {
    values = {{u"extension", Text(input, 8)},
              {u"description", Text(input)},
              {u"storetype", {}, pool.Pick(input)}};
    if (input.ConsumeBool()) values.push_back({u"userdefined", input.ConsumeBool() ? u"1" : u"0"});
  }
  // Sometimes a value more, of any attribute, or one left out.
  if (input.ConsumeBool()) values.push_back({std::u16string(Attribute(input)), Text(input)});
  if (!values.empty() && input.ConsumeBool()) values.erase(values.begin());
  return values;
}

// An edit of a configuration file by someone else.
void EditFromOutside(FuzzedDataProvider& input) {
  const std::string path =
      Path(kFiles[input.ConsumeIntegralInRange<size_t>(0, std::size(kFiles) - 1)]);
  ini::IniFiles& files = ini::IniFiles::Of(zol::platform::Env::Default());
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      files.WriteKey(path, Text(input), Text(input), Text(input, 48));
      break;
    case 1:
      files.DeleteSection(path, Text(input));
      break;
    case 2:
      files.RenameSection(path, Text(input), Text(input));
      break;
    case 3:
      WriteBytes(
          path,
          kOutsideWrites[input.ConsumeIntegralInRange<size_t>(0, std::size(kOutsideWrites) - 1)]);
      break;
    default:
      WriteBytes(path, input.ConsumeRandomLengthString(256));
      break;
  }
}

void Channel(DriverSession& session, Handle* h, FuzzedDataProvider& input) {
  zolhost::Attribute attribute(input.ConsumeBool() ? u"defaultfilefilter" : Attribute(input));
  const auto a = input.ConsumeIntegralInRange<uint32_t>(0, 3);
  const auto b = input.ConsumeIntegralInRange<uint32_t>(0, 3);
  int32_t st = DataCache::Ok;
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      exports.SetChannelLength(session.driver(), h, &attribute, a, &st);
      break;
    case 1:
      exports.DeleteInChannel(session.driver(), h, &attribute, a, b, &st);
      break;
    default:
      exports.InsertInChannel(session.driver(), h, &attribute, a, b, &st);
      break;
  }
}

void Call(DriverSession& session, Pool& pool, FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 14)) {
    case 0: {
      std::vector<Handle*> listed;
      const std::u16string_view entity = Entity(input);
      const int32_t start = input.ConsumeIntegralInRange<int32_t>(-2, 8);
      const int32_t max = input.ConsumeIntegralInRange<int32_t>(-1, 16);
      session.List(entity, start, max, listed);
      pool.Add(listed);
      break;
    }
    case 1: {
      int32_t count = 0;
      session.Count(Entity(input), count);
      break;
    }
    case 2: {
      std::vector<Handle*> related;
      Handle* h = pool.Pick(input);
      const std::u16string_view attribute = Attribute(input);
      const int32_t start = input.ConsumeIntegralInRange<int32_t>(-1, 4);
      const int32_t count = input.ConsumeIntegralInRange<int32_t>(-1, 8);
      session.Get(h, attribute, start, count, nullptr, &related);
      pool.Add(related);
      break;
    }
    case 3: {
      Handle* h = pool.Pick(input);
      const std::u16string_view attribute = Attribute(input);
      session.SetText(h, attribute, Text(input, 64));
      break;
    }
    case 4: {
      Handle* h = pool.Pick(input);
      const std::u16string_view attribute = Attribute(input);
      session.SetHandle(h, attribute, pool.Pick(input));
      break;
    }
    case 5: {
      const std::u16string_view entity = Entity(input);
      Handle* created = nullptr;
      const int32_t status = session.Create(entity, InitialValues(entity, input, pool), created);
      Require((status == DataCache::Ok) == (created != nullptr));
      pool.Add(created);
      break;
    }
    case 6:
      session.Delete(pool.Pick(input));
      break;
    case 7:
      session.Refresh();
      break;
    case 8: {
      Handle* h = pool.Pick(input);
      std::u16string key;
      if (session.Key(h, key) != DataCache::Ok) break;
      Handle* found = nullptr;
      // A key just given for a live instance finds that instance.
      const int32_t status = session.ByKey(key, found);
      Require((status == DataCache::Ok) == (found != nullptr));
      if (found != nullptr) Require(found->IsEqual(h));
      pool.Add(found);
      break;
    }
    case 9: {
      Handle* found = nullptr;
      const int32_t status = session.ByKey(Text(input, 96), found);
      Require((status == DataCache::Ok) == (found != nullptr));
      pool.Add(found);
      break;
    }
    case 10: {
      int32_t count = 0;
      session.CountValues(pool.Pick(input), Attribute(input), count);
      break;
    }
    case 11: {
      std::u16string answer;
      session.Parameter(input.ConsumeBool()
                            ? u"<method><NiceDescriptionGet></NiceDescriptionGet></method>"
                            : Text(input, 96),
                        answer);
      break;
    }
    case 12:
      pool.Drop(input);
      break;
    case 13:
      Channel(session, pool.Pick(input), input);
      break;
    default:
      EditFromOutside(input);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = MakeScratchFolder("exports");
  fs::create_directories(scratch / "bin");
  // The exports reach the system through the process's own environment and take no other, so the
  // run sees the temporary folder, current directory and registry file (ZOL_REGISTRY_FILE) of
  // whoever started it; the target leaves its own variables alone.
  defaultStoreTypes = ReadBytes(ZOL_DEFAULT_STORE_TYPES);
  exports = zoltest::StartLinkedDriver(host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int files =
      input.ConsumeIntegralInRange<int>(0, 3);   // default, small, fuzzed types or stores
  const bool environment = input.ConsumeBool();  // whether store types may be made and deleted
  WriteBytes(Path("types.ini"), files == 1   ? std::string(kSmallTypes)
                                : files == 2 ? input.ConsumeRandomLengthString(1024)
                                             : defaultStoreTypes);
  WriteBytes(Path("stores.ini"), files == 1   ? std::string(kSmallStores)
                                 : files == 3 ? input.ConsumeRandomLengthString(1024)
                                              : std::string("\xFF\xFE"));
  zolfuzz::RunSession(
      exports,
      zolfuzz::SessionParameters(Path("types.ini"), Path("stores.ini"), Path("bin"), environment),
      kMaxHandles, kMaxCalls, input, Call);
  for (const char* file : kFiles) {
    const ini::ReadStatus status =
        ini::IniFiles::Of(zol::platform::Env::Default()).Load(Path(file)).status;
    Require(status == ini::ReadStatus::Ok || status == ini::ReadStatus::Missing);
  }
  return 0;
}
