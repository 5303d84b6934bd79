// Instance keys of store types: a new GUID per store type in its registry text form.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include <zol/com.h>

#include "support/string_base.h"

namespace DataCache {

// Where new GUIDs come from: fills `out` and answers a non-negative result, or answers a negative
// one when no GUID can be had. The model's is PlgCfg::CoCreateGuid on its environment; tests pass
// their own.
using GuidSource = std::function<HRESULT(GUID* out)>;

// Hands out the instance keys of one store-type entity.
class StoreTypeKeys {
 public:
  explicit StoreTypeKeys(GuidSource source) noexcept : source_(std::move(source)) {}

  // A new key: the GUID of the source as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case
  // hexadecimal); when the source has none, "weak_guid_" followed by the next number of a counter
  // that starts at 1 and counts up before each use, so the first such key ends in 2. `isTaken`
  // answers whether a key is in use already: a GUID that is taken is drawn again (a few times),
  // a weak key that is taken is skipped, so a key is never handed out twice.
  template <class IsTaken>
  orv::plinth::StringBase Next(IsTaken&& isTaken) {
    for (int attempt = 0; attempt < kGuidAttempts; ++attempt) {
      orv::plinth::StringBase key;
      if (!GuidText(key)) break;
      if (!isTaken(key)) return key;
    }
    for (;;) {
      orv::plinth::StringBase key = WeakKey();
      if (!isTaken(key)) return key;
    }
  }

 private:
  static constexpr int kGuidAttempts = 4;
  // The text of a new GUID into `key`; false when the source has none.
  bool GuidText(orv::plinth::StringBase& key) const;
  orv::plinth::StringBase WeakKey();

  GuidSource source_;
  uint32_t counter_ = 1;
};

}  // namespace DataCache
