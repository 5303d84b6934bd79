// What the targets that drive the model through the exports share: the names of its entities and
// attributes, fuzzed texts, the pool of handles a session holds, and the run of one session.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <zolhost/allocator.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver_session.h"
#include "support/utf8.h"
#include "fuzz_require.h"

namespace zolfuzz {

using zoltest::DriverSession;
using zoltest::Handle;

// The entities of the model, and one that is none.
inline constexpr std::u16string_view kEntities[] = {
    u"data_store_manager", u"store_type", u"file_filter", u"store_definition", u"no_such_entity"};
// The attributes of every entity, and of none.
inline constexpr std::u16string_view kAttributes[] = {u"name",
                                                      u"version",
                                                      u"description",
                                                      u"defaultfilefilter",
                                                      u"filefilters",
                                                      u"storedefinitions",
                                                      u"alias",
                                                      u"easypluginparam",
                                                      u"importsupported",
                                                      u"exportsupported",
                                                      u"filepath",
                                                      u"helpfile",
                                                      u"helpid",
                                                      u"defaultconfiguration",
                                                      u"caching",
                                                      u"filtercasesensitive",
                                                      u"guifilepath",
                                                      u"guiprogid",
                                                      u"guiclsid",
                                                      u"manager",
                                                      u"system",
                                                      u"refcount",
                                                      u"model",
                                                      u"type",
                                                      u"iconfile",
                                                      u"icon",
                                                      u"scriptfile",
                                                      u"protected",
                                                      u"editmode",
                                                      u"instance_attributes",
                                                      u"parameter",
                                                      u"storetype",
                                                      u"extension",
                                                      u"userdefined",
                                                      u"storetypes",
                                                      u"stores"};
// Characters that matter to filter texts, tagged keys and INI lines, and a few others.
inline constexpr char16_t kAlphabet[] = u"abcTxt |;.*<>/:\\=[]\"1 e";

// A text: of the characters that matter most, UTF-8 decoded, or raw UTF-16 code units (lone
// surrogates and all).
inline std::u16string Text(FuzzedDataProvider& input, size_t maxBytes = 24) {
  const int form = input.ConsumeIntegralInRange<int>(0, 2);
  const std::string bytes = input.ConsumeRandomLengthString(maxBytes);
  if (form == 0) {
    std::u16string text;
    for (char c : bytes)
      text.push_back(kAlphabet[static_cast<unsigned char>(c) % (std::size(kAlphabet) - 1)]);
    return text;
  }
  if (form == 1) return zol::support::DecodeUtf8(bytes);
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return units;
}

inline std::u16string_view Attribute(FuzzedDataProvider& input) {
  return kAttributes[input.ConsumeIntegralInRange<size_t>(0, std::size(kAttributes) - 1)];
}

inline std::u16string_view Entity(FuzzedDataProvider& input) {
  return kEntities[input.ConsumeIntegralInRange<size_t>(0, std::size(kEntities) - 1)];
}

// The handles a session holds; each is one reference the driver handed out. At most `capacity`
// are kept; one more is released at once.
class Pool {
 public:
  explicit Pool(size_t capacity) : capacity_(capacity) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    for (Handle* h : handles_) h->Release();
  }
  void Add(Handle* h) {
    if (h == nullptr) return;
    if (handles_.size() >= capacity_) {
      h->Release();
      return;
    }
    // A new handle may take the address of one released before: it is not that stale one.
    std::erase(stale_, h);
    handles_.push_back(h);
  }
  void Add(const std::vector<Handle*>& hs) {
    for (Handle* h : hs) Add(h);
  }
  // A held handle, or none (the driver must cope with a null handle as well).
  Handle* Pick(FuzzedDataProvider& input) {
    const size_t i = input.ConsumeIntegralInRange<size_t>(0, handles_.size());
    return i < handles_.size() ? handles_[i] : nullptr;
  }
  void Drop(FuzzedDataProvider& input) {
    if (handles_.empty()) return;
    const size_t i = input.ConsumeIntegralInRange<size_t>(0, handles_.size() - 1);
    handles_[i]->Release();
    handles_.erase(handles_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Each held handle is valid or reports 34, for every operation; once 34, always 34.
  void Check(DriverSession& session) {
    for (Handle* h : handles_) {
      const int32_t status = session.IsValid(h);
      Require(status == DataCache::Ok || status == DataCache::ErrInvalidInstance);
      const bool knownStale = std::find(stale_.begin(), stale_.end(), h) != stale_.end();
      if (status == DataCache::Ok) {
        Require(!knownStale);
        continue;
      }
      int32_t count = 0;
      Require(session.CountValues(h, u"name", count) == DataCache::ErrInvalidInstance);
      if (!knownStale) stale_.push_back(h);
    }
  }

 private:
  size_t capacity_;
  std::vector<Handle*> handles_;
  std::vector<Handle*> stale_;  // held handles that reported 34
};

// The driver object's parameters for the store-types and stores files `types` and `stores`, with
// the plug-ins in the folder `bin` (UTF-8 paths), for host version 2; `environment`: the
// store-type changes of `--env` allowed.
inline std::u16string SessionParameters(const std::string& types, const std::string& stores,
                                        const std::string& bin, bool environment) {
  return zoltest::Tagged(u"store_types", zol::support::DecodeUtf8(types)) +
         zoltest::Tagged(u"stores", zol::support::DecodeUtf8(stores)) +
         zoltest::Tagged(u"binpath", zol::support::DecodeUtf8(bin + "/")) +
         zoltest::Tagged(u"major", u"2") + zoltest::Tagged(u"env", environment ? u"97" : u"0");
}

// One session of `exports` on `parameters` with a pool of at most `maxHandles` handles: up to
// `maxCalls` calls `call(session, pool, input)` while input is left, the pool checked after each;
// then every host allocation must have been given back, once.
template <class CallFn>
void RunSession(const zolhost::Exports& exports, const std::u16string& parameters,
                size_t maxHandles, size_t maxCalls, FuzzedDataProvider& input, CallFn call) {
  {
    DriverSession session(exports, parameters);
    Require(session.ready());
    Pool pool(maxHandles);
    for (size_t i = 0; i < maxCalls && input.remaining_bytes() > 0; ++i) {
      call(session, pool, input);
      pool.Check(session);
    }
  }
  Require(zolhost::LiveAllocations() == 0);
  Require(zolhost::BadReleases() == 0);
}

}  // namespace zolfuzz
