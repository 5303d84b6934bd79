// The attribute value request: a value sequence, a 1-based window and the attribute it concerns.
#pragma once

#include <cstdint>
#include <type_traits>

#include <zol/host_interfaces.h>
#include <zol/values.h>

#include "support/string_base.h"
#include "values/value_seq.h"

namespace DataCache {

// Laid out exactly as zol::AttrValues so that a request the host built can be used in place
// (FromHost). The start and count are the host's and are only reported, never trusted: users go
// through GetStartIndex and check the count against their own data.
class AttrValuesDa {
 public:
  // A request for `count` values from the 1-based `start` on, about `attribute` (may be null).
  AttrValuesDa(int32_t start, int32_t count, zol::AppAttribute* attribute) noexcept
      : start_(start), count_(count), attribute_(attribute) {}
  AttrValuesDa(const AttrValuesDa&) = delete;
  AttrValuesDa& operator=(const AttrValuesDa&) = delete;

  // The host's request seen as an AttrValuesDa (same layout, no copy).
  static AttrValuesDa& FromHost(zol::AttrValues& request) noexcept {
    return reinterpret_cast<AttrValuesDa&>(request);
  }

  // The embedded sequence (at the address of the request).
  ValueSeqDa& GetSequence() noexcept { return values_; }
  const ValueSeqDa& GetSequence() const noexcept { return values_; }
  // The attribute; ErrNoValue when the request names none.
  zol::AppAttribute* GetAttribute() const;
  // The attribute's name, asked of the host attribute object; ErrNoValue when there is none.
  orv::plinth::StringBase GetAttributeName() const;
  // The 1-based start as stored.
  int32_t GetStart() const noexcept { return start_; }
  // The 0-based start: start - 1, or 0 when the start is 0 or less.
  int32_t GetStartIndex() const noexcept { return start_ > 0 ? start_ - 1 : 0; }
  // The number of values wanted, as stored (the host may send any number, negative included).
  int32_t GetCount() const noexcept { return count_; }
  // True when the request holds exactly one value of `type`: start 1, count 1 and that type.
  bool HoldsOneValueOf(cDataTypeDa type) const noexcept {
    return start_ == 1 && count_ == 1 && values_.GetType() == type;
  }

 private:
  ValueSeqDa values_;
  int32_t start_;
  int32_t count_;
  zol::AppAttribute* attribute_;
};

static_assert(std::is_standard_layout_v<AttrValuesDa> &&
                  sizeof(AttrValuesDa) == sizeof(zol::AttrValues),
              "AttrValuesDa keeps the request layout");

}  // namespace DataCache
