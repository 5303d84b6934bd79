// The values a host hands the driver and the calls it makes on handles, through the exports: the
// attribute requests of GetValues, SetValues, MakeExtern and MakeIntern with every data type
// (numbers, dates, texts, handles, blocks and codes of no type), several values in one request,
// windows of positions anywhere, requests that already hold storage (the host's own, borrowed or
// pending), host strings whose pointers describe no text; the methods of the handles themselves;
// the exports no other target calls (SaveModel, the capability queries, SetDefaults, the logging
// and description exports) and DriverInit in every mode, and every export with no driver object.
// Some calls meet a host whose allocator fails.
// What must hold: no crash; each of those exports answers what the contract says, and every
// operation that succeeds leaves the caller's status as it was; a handle stays valid or reports 34
// for good; once every handle and request is released and the driver object deleted, nothing the
// driver allocated through the host is left, and the driver released nothing it did not allocate.
#include <fuzzer/FuzzedDataProvider.h>
#include <zol/task_memory.h>
#include <zolhost/allocator.h>
#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver_session.h"
#include "linked_exports.h"
#include "fuzz_model.h"
#include "fuzz_require.h"
#include "fuzz_scratch.h"

namespace {

namespace fs = std::filesystem;
using zolfuzz::Attribute;
using zolfuzz::Entity;
using zolfuzz::Pool;
using zolfuzz::Text;
using zoltest::DriverSession;
using zoltest::Handle;

constexpr size_t kMaxCalls = 40;
constexpr size_t kMaxHandles = 24;
constexpr int32_t kMaxValues = 6;  // values in one request
// A status no export writes: a succeeding call must leave it.
constexpr int32_t kUntouched = 4711;

// Store types whose attributes hold numbers, flags and models of every kind, a store of each, and
// a store type whose icon is a file beside the configuration.
constexpr const char* kTypes =
    "[Csv]\ntype=Csv\nPlugIn=c.dll\nFileFilter=Comma separated|*.csv|Text|*.txt|\n"
    "DefaultFileFilter=*.csv\nUserFileFilter=Mine|*.my\nHelpID=12\nCaching=1\nRefCount=3\n"
    "Model=PQM_1_0\nEditMode=1\nProtected=0\nReadOnly=1\nIcon=icon.ico\n"
    "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\nSystem=1\nFilterCaseSensitive=1\n"
    "EasyPluginParam=<easypluginparameterization/>\n";
constexpr const char* kStores = "[M1]\nType=Csv\nName=M1\nParams=a\n[M2]\nType=Easy\nName=M2\n";

constexpr int32_t kTypes_[] = {DataCache::DT_UNKNOWN,
                               DataCache::DT_BYTE,
                               DataCache::DT_SHORT,
                               DataCache::DT_LONG,
                               DataCache::DT_LONGLONG,
                               DataCache::DT_FLOAT,
                               DataCache::DT_DOUBLE,
                               DataCache::DT_DATE,
                               DataCache::DT_STRING,
                               DataCache::DT_ID,
                               DataCache::DT_BLOB,
                               DataCache::DT_ULONGLONG,
                               DataCache::DT_ULONG,
                               DataCache::DT_USHORT,
                               DataCache::DT_SBYTE,
                               -1,
                               15,
                               99};

zolhost::Exports exports;
zolhost::ModuleHandle* host = nullptr;
fs::path scratch;

int32_t DataType(FuzzedDataProvider& input) {
  return kTypes_[input.ConsumeIntegralInRange<size_t>(0, std::size(kTypes_) - 1)];
}

// A 1-based position or a count as a host may send it: the usual ones, edges and anything.
int32_t Position(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return 1;
    case 1:
      return input.ConsumeIntegralInRange<int32_t>(-2, 8);
    case 2:
      return input.ConsumeBool() ? INT32_MAX : INT32_MIN;
    default:
      return input.ConsumeIntegral<int32_t>();
  }
}

// A host string as a careless host may pass it: well formed, or with its pointers describing no
// text (no end, the capacity end before the end, no begin beside pointers that are set). The
// buffer comes from the task allocator, as hosts' buffers do.
class HostString {
 public:
  HostString(FuzzedDataProvider& input, std::u16string_view text) : s_(zolhost::MakeString(text)) {
    if (input.ConsumeIntegralInRange<int>(0, 3) != 0) return;  // mostly well formed
    buffer_ = s_.begin;
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        s_.end = nullptr;
        break;
      case 1:
        s_.capacityEnd = s_.begin + input.ConsumeIntegralInRange<size_t>(0, text.size());
        break;
      case 2:
        s_.begin = nullptr;
        break;
      default:
        s_.begin = s_.end = s_.capacityEnd = nullptr;
        break;
    }
    // Pointers that still describe the buffer (an empty text) leave it the driver's to grow.
    const bool describesBuffer =
        s_.begin == buffer_ && s_.end == buffer_ + text.size() && s_.capacityEnd >= s_.end;
    if (describesBuffer) buffer_ = nullptr;
  }
  HostString(const HostString&) = delete;
  HostString& operator=(const HostString&) = delete;
  ~HostString() {
    // The driver may have given a malformed string a buffer of its own.
    if (buffer_ != nullptr && s_.begin != buffer_) zol::TaskFree(buffer_);
    zolhost::FreeString(s_);
  }
  zol::WideString* get() { return &s_; }

 private:
  zol::WideString s_;
  char16_t* buffer_ = nullptr;  // the buffer, once the pointers may no longer lead to it
};

// Fills `request` with up to kMaxValues values of a fuzzed type: texts, held handles, the bytes of
// numbers and dates, or a type without elements. The window is the host's too.
void FillValues(zolhost::Request& request, FuzzedDataProvider& input, Pool& pool) {
  const int32_t type = DataType(input);
  const int32_t count = input.ConsumeIntegralInRange<int32_t>(0, kMaxValues);
  if (type == DataCache::DT_STRING) {
    const std::u16string texts[] = {Text(input, 32), Text(input, 32), Text(input, 32)};
    // Request::SetStrings takes a list: none, one, two or three texts.
    switch (count % 4) {
      case 0:
        request.SetStrings({});
        break;
      case 1:
        request.SetStrings({texts[0]});
        break;
      case 2:
        request.SetStrings({texts[0], texts[1]});
        break;
      default:
        request.SetStrings({texts[0], texts[1], texts[2]});
        break;
    }
  } else if (type == DataCache::DT_ID) {
    Handle* const handles[] = {pool.Pick(input), pool.Pick(input), pool.Pick(input)};
    switch (count % 3) {
      case 0:
        request.SetHandles({});
        break;
      case 1:
        request.SetHandles({handles[0]});
        break;
      default:
        request.SetHandles({handles[0], handles[1], handles[2]});
        break;
    }
  } else if (zolhost::ElementSize(type) == 0) {
    // No element layout, so no storage: the code and the count alone.
    request.Clear();
    request.get()->values = {nullptr, 0, type, count, 0};
  } else {
    const size_t size = zolhost::ElementSize(type);
    std::string bytes = input.ConsumeBytesAsString(size * static_cast<size_t>(count));
    bytes.resize(size * static_cast<size_t>(count));
    request.SetPlain(type, bytes.data(), count);
  }
  zol::AttrValues& raw = *request.get();
  if (input.ConsumeBool()) {
    raw.start = Position(input);
    raw.count = Position(input);
  }
}

// A request for GetValues or MakeIntern: a window, and a sequence that is empty, or holds storage
// of the host's from an earlier call, or the host's own array lent (borrowed), or is pending.
struct ReadRequest {
  zolhost::Attribute attribute;
  zolhost::Request request;
  std::array<int64_t, 8> lent{};  // the host's own storage, never the driver's to release

  ReadRequest(FuzzedDataProvider& input, Pool& pool)
      : attribute(Attribute(input)), request(&attribute, Position(input), Position(input)) {
    zol::ValueSeq& seq = request.get()->values;
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:
        // Values of an earlier call; handles there would be no references of the host's to
        // release afterwards, so a sequence of handles is left empty.
        FillValues(request, input, pool);
        if (seq.type == DataCache::DT_ID) request.Clear();
        break;
      case 1:
        seq = {lent.data(), zol::kSeqBorrowed, DataCache::DT_LONGLONG,
               input.ConsumeIntegralInRange<int32_t>(0, 8), 0};
        break;
      case 2:
        seq = {nullptr, zol::kSeqPending, DataCache::DT_UNKNOWN, 0, 0};
        break;
      default:
        break;
    }
    if (input.ConsumeBool()) request.get()->attribute = nullptr;
  }
  // Hands back what the driver put in the sequence; the pending mark is the host's to drop.
  ~ReadRequest() {
    zol::ValueSeq& seq = request.get()->values;
    seq.flags &= ~zol::kSeqPending;
    if (seq.data == lent.data()) seq = {};
  }
  void Collect(Pool& pool) {
    pool.Add(request.handles());
    request.Clear();
  }
};

// How many allocations of the host fail in the next export call made through Dry; 0: none.
int dryAllocations = 0;

// Runs `call` (an export) with the host's next dryAllocations allocations failing.
template <class Call>
void Dry(Call&& call) {
  zolhost::FailNextAllocations(dryAllocations);
  call();
  zolhost::FailNextAllocations(0);
}

// The handle's own methods: names, the host pointer, comparison, interfaces and references.
void OnHandle(Handle* h, FuzzedDataProvider& input, Pool& pool) {
  if (h == nullptr) return;
  switch (input.ConsumeIntegralInRange<int>(0, 6)) {
    case 0: {
      zolhost::OwnedString name;
      Require(h->GetElementName(name.get()) == name.get());
      Require(h->GetEntityName(nullptr) == nullptr);
      break;
    }
    case 1: {
      zolhost::OwnedString entity;
      h->GetEntityName(entity.get());
      break;
    }
    case 2: {
      HostString name(input, Text(input));
      const int32_t status = h->SetElementName(input.ConsumeBool() ? name.get() : nullptr);
      Require(status == DataCache::Ok || status == DataCache::ErrNullPointer);
      break;
    }
    case 3: {
      static int anything;
      h->SetHostPointer(input.ConsumeBool() ? &anything : nullptr);
      Require(h->PeekHostPointer() == nullptr || h->PeekHostPointer() == &anything);
      break;
    }
    case 4: {
      Handle* other = pool.Pick(input);
      Require(h->IsEqual(h));
      if (other != nullptr) Require(h->IsEqual(other) == other->IsEqual(h));
      Require(!h->IsEqual(nullptr));
      break;
    }
    case 5: {
      static constexpr IID kOther = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
      const IID* iids[] = {&DataCache::IID_IPluginInstanceDa, &IID_IUnknown, &kOther, nullptr};
      void* out = nullptr;
      const IID* iid = iids[input.ConsumeIntegralInRange<size_t>(0, std::size(iids) - 1)];
      const HRESULT result = h->QueryInterface(iid, &out);
      Require((result == S_OK) == (out != nullptr));
      if (out != nullptr) pool.Add(static_cast<Handle*>(out));
      break;
    }
    default:
      h->AddRef();
      pool.Add(h);
      break;
  }
}

// The exports that answer the same whatever the configuration, each held to its contract.
// `initialized`: whether Initialize succeeded on `object`; `element` is the model's store type.
void FixedAnswers(zol::Driver* object, zol::AppElement* element, FuzzedDataProvider& input,
                  bool initialized) {
  zol::Driver* driver = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : object;
  int32_t st = kUntouched;
  const auto expect = [&](int32_t status) {
    Require(st == (driver == nullptr ? DataCache::ErrInvalidState : status));
    st = kUntouched;
  };
  switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: {
      const int32_t mode = input.ConsumeIntegralInRange<int32_t>(-1, 2);
      exports.SaveModel(driver, nullptr, nullptr, mode, &st);
      expect(mode == 1 ? 1 : mode == 0 && !initialized ? DataCache::ErrInvalidState : kUntouched);
      break;
    }
    case 1:
    case 2: {
      const int32_t query = input.ConsumeIntegral<int32_t>();
      int32_t supported = -1;
      const bool withQuery = input.ConsumeIntegralInRange<int>(0, 7) != 0;
      const bool withAnswer = input.ConsumeIntegralInRange<int>(0, 7) != 0;
      const bool functions = input.ConsumeBool();
      (functions ? exports.DetermineSupportedFunctions : exports.DetermineSupportedFilterOp)(
          driver, withQuery ? &query : nullptr, withAnswer ? &supported : nullptr, &st);
      if (driver == nullptr) {
        expect(0);
      } else if (!withQuery || !withAnswer) {
        expect(DataCache::ErrNullPointer);
      } else {
        expect(DataCache::Ok);
        Require(supported ==
                (functions && (query == 0 || query == 1 || query == 2 || query == 6) ? 1 : 0));
      }
      break;
    }
    case 3:
      exports.SetDefaults(driver, nullptr, nullptr, &st);
      expect(DataCache::Ok);
      break;
    case 4:
      (input.ConsumeBool() ? exports.SwitchLoggingOff : exports.SetLoggingParameters)(driver,
                                                                                      nullptr, &st);
      expect(DataCache::ErrNotImplemented);
      break;
    case 5: {
      int outputs[2] = {7, 7};
      if (input.ConsumeBool()) {
        exports.GetPluginDescription(driver, &outputs[0], &outputs[1], &st);
      } else {
        exports.GetPluginFullFilePath(driver, &outputs[0], &st);
      }
      expect(1);
      Require(outputs[0] == 7 && outputs[1] == 7);
      break;
    }
    case 6: {
      // Mode 1 ends nothing that a later request needs; mode 0 again finds the same host.
      const int16_t mode = input.ConsumeIntegralInRange<int16_t>(-1, 2);
      exports.DriverInit(host->get(), mode, &st);
      Require(st == (mode == 0 || mode == 1 ? DataCache::Ok : DataCache::ErrInvalidMode));
      st = kUntouched;
      break;
    }
    default: {
      // Every export that takes a driver object refuses a missing one the same way.
      int32_t count = -1;
      exports.CountInstances(nullptr, element, nullptr, &count, &st);
      Require(st == DataCache::ErrInvalidState && count == -1);
      st = kUntouched;
      exports.Initialize(nullptr, &st);
      Require(st == DataCache::ErrInvalidState);
      exports.Refresh(nullptr);
      exports.DeleteDriverObject(nullptr);
      break;
    }
  }
}

void Call(DriverSession& session, Pool& pool, FuzzedDataProvider& input) {
  zol::Driver* driver = session.driver();
  int32_t st = kUntouched;
  switch (input.ConsumeIntegralInRange<int>(0, 12)) {
    case 0: {
      std::vector<Handle*> listed;
      const std::u16string_view entity = Entity(input);
      const int32_t start = input.ConsumeIntegralInRange<int32_t>(-1, 6);
      const int32_t max = input.ConsumeIntegralInRange<int32_t>(-1, 8);
      Dry([&] { session.List(entity, start, max, listed); });
      pool.Add(listed);
      break;
    }
    case 1: {
      ReadRequest read(input, pool);
      Handle* h = pool.Pick(input);
      Dry([&] { exports.GetValues(driver, h, read.request.get(), &st); });
      read.Collect(pool);
      break;
    }
    case 2: {
      zolhost::Attribute attribute(Attribute(input));
      zolhost::Request request(&attribute);
      FillValues(request, input, pool);
      exports.SetValues(driver, pool.Pick(input), request.get(), &st);
      break;
    }
    case 3: {
      // Several requests in one call, applied in order until the iterator ends.
      std::vector<std::unique_ptr<zolhost::Attribute>> attributes;
      std::vector<std::unique_ptr<zolhost::Request>> requests;
      std::vector<zol::AttrValues*> raw;
      const int n = input.ConsumeIntegralInRange<int>(0, 4);
      for (int i = 0; i < n; ++i) {
        attributes.push_back(std::make_unique<zolhost::Attribute>(Attribute(input)));
        requests.push_back(std::make_unique<zolhost::Request>(attributes.back().get()));
        FillValues(*requests.back(), input, pool);
        raw.push_back(requests.back()->get());
      }
      zolhost::RequestIterator iterator(raw);
      exports.MakeExtern(driver, pool.Pick(input),
                         input.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : &iterator, &st);
      break;
    }
    case 4: {
      std::vector<std::unique_ptr<ReadRequest>> reads;
      std::vector<zol::AttrValues*> raw;
      const int n = input.ConsumeIntegralInRange<int>(0, 4);
      for (int i = 0; i < n; ++i) {
        reads.push_back(std::make_unique<ReadRequest>(input, pool));
        raw.push_back(reads.back()->request.get());
      }
      // A count the array matches, one below it, a negative one; or no array at all.
      int32_t count = n - input.ConsumeIntegralInRange<int32_t>(0, 1);
      if (input.ConsumeIntegralInRange<int>(0, 7) == 0) count = -1;
      zol::AttrValues** array =
          raw.empty() || input.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : raw.data();
      Handle* h = pool.Pick(input);
      Dry([&] { exports.MakeIntern(driver, h, count, array, &st); });
      if (count < 0) Require(st == DataCache::ErrOutOfRange);
      if (count > 0 && array == nullptr) Require(st == DataCache::ErrNullPointer);
      for (auto& read : reads) read->Collect(pool);
      break;
    }
    case 5: {
      zolhost::Attribute attribute(Attribute(input));
      int32_t count = -1;
      exports.CountValues(driver, pool.Pick(input), &attribute, &count, &st);
      if (st == kUntouched) Require(count >= 0);
      break;
    }
    case 6: {
      Handle* h = pool.Pick(input);
      const bool withKey = input.ConsumeIntegralInRange<int>(0, 7) != 0;
      HostString key(input, Text(input, 64));
      exports.GetPersistentInstanceKey(driver, h, withKey ? key.get() : nullptr, &st);
      if (st != kUntouched) break;
      Handle* found = nullptr;
      exports.GetInstanceByPersistentInstanceKey(driver, key.get(), &found, &st);
      Require((st == kUntouched) == (found != nullptr));
      if (found != nullptr) Require(found->IsEqual(h));
      pool.Add(found);
      break;
    }
    case 7: {
      HostString key(input, Text(input, 96));
      Handle* found = nullptr;
      exports.GetInstanceByPersistentInstanceKey(driver, key.get(), &found, &st);
      Require((st == kUntouched) == (found != nullptr));
      pool.Add(found);
      break;
    }
    case 8: {
      Handle* h = pool.Pick(input);
      exports.IsInstanceIdValid(driver, h, &st);
      Require(st == DataCache::Ok || st == DataCache::ErrInvalidInstance);
      OnHandle(h, input, pool);
      break;
    }
    case 9: {
      HostString request(input, input.ConsumeBool()
                                    ? u"<method><NiceDescriptionGet></NiceDescriptionGet></method>"
                                    : Text(input, 64));
      exports.GetParameter(driver, request.get(), &st);
      break;
    }
    case 10:
      pool.Drop(input);
      break;
    case 11:
      FixedAnswers(driver, session.model().element(u"store_type"), input, true);
      break;
    default:
      // The next listing or read meets a host whose allocator fails once or twice.
      dryAllocations = input.ConsumeIntegralInRange<int>(1, 2);
      Call(session, pool, input);
      dryAllocations = 0;
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = MakeScratchFolder("host-values");
  WriteBytes(scratch / "types.ini", kTypes);
  WriteBytes(scratch / "stores.ini", kStores);
  // A 1x1 icon file, so that "icon" answers a block of bytes.
  WriteBytes(scratch / "icon.ico",
             std::string("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0\x30\0\0\0\x16\0\0\0", 22) +
                 std::string(48, '\x7f'));
  exports = zoltest::StartLinkedDriver(host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string folder = scratch.string();
  // The types file is written anew: a request may have changed it.
  WriteBytes(scratch / "types.ini", kTypes);
  WriteBytes(scratch / "stores.ini", kStores);
  const std::u16string parameters = zolfuzz::SessionParameters(
      folder + "/types.ini", folder + "/stores.ini", folder, input.ConsumeBool());
  {
    // A driver object that was never initialised answers the fixed exports as well.
    zol::Driver* fresh = nullptr;
    int32_t st = DataCache::Ok;
    exports.CreateDriverObject(&fresh, &st);
    Require(st == DataCache::Ok && fresh != nullptr);
    for (int i = input.ConsumeIntegralInRange<int>(0, 3); i > 0; --i)
      FixedAnswers(fresh, nullptr, input, false);
    exports.DeleteDriverObject(fresh);
  }
  zolfuzz::RunSession(exports, parameters, kMaxHandles, kMaxCalls, input, Call);
  return 0;
}
