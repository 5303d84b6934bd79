// The tables in which instance classes name their attributes.
#pragma once

#include <cstddef>
#include <string_view>

#include <zol/status.h>

#include "support/compare.h"
#include "support/string_base.h"

namespace DataCache {

// One attribute of a table: its name, as hosts write it in any letter case, and what it stands
// for in the instance class.
template <class Attribute>
struct NamedAttribute {
  std::u16string_view name;
  Attribute attribute;
};

// The entry of `table` whose name is `name`, compared without regard to case;
// ErrUnknownAttribute (35) when there is none. Entries need a `name` member.
template <class Entry, std::size_t N>
const Entry& FindAttribute(const Entry (&table)[N], const orv::plinth::StringBase& name) {
  for (const Entry& entry : table) {
    if (orv::plinth::EqualsNoCase(name.view(), entry.name)) return entry;
  }
  throw ErrUnknownAttribute;
}

}  // namespace DataCache
