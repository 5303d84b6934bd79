#include "values/attr_values.h"

#include <cstddef>
#include <utility>

#include <zol/status.h>

namespace DataCache {

zol::AppAttribute* AttrValuesDa::GetAttribute() const {
  // Checked here, where the private members are in reach: they mirror zol::AttrValues.
  static_assert(offsetof(AttrValuesDa, values_) == offsetof(zol::AttrValues, values) &&
                    offsetof(AttrValuesDa, start_) == offsetof(zol::AttrValues, start) &&
                    offsetof(AttrValuesDa, count_) == offsetof(zol::AttrValues, count) &&
                    offsetof(AttrValuesDa, attribute_) == offsetof(zol::AttrValues, attribute),
                "AttrValuesDa mirrors the request layout");
  if (attribute_ == nullptr) throw ErrNoValue;
  return attribute_;
}

orv::plinth::StringBase AttrValuesDa::GetAttributeName() const {
  // The host constructs the string in our storage; taking its buffer over makes the StringBase
  // free it (with TaskFree, the task allocator) when it goes.
  zol::WideString name = GetAttribute()->GetName();
  return orv::plinth::StringBase(std::move(orv::plinth::StringBase::fromHost(name)));
}

}  // namespace DataCache
