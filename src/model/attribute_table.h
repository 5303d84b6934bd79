// The tables in which instance classes name their attributes.
#pragma once

#include <array>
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

// A table of attributes (entries with a `name` member) to find entries in by name.
template <class Entry, std::size_t N>
class AttributeTable {
 public:
  // Takes the table (which outlives this object) and notes, for each entry, the first entry whose
  // name compares equal to its own (itself, unless two names of the table compare equal in the
  // user's collation). Throws as CompareNoCase does.
  explicit AttributeTable(const Entry (&table)[N]) : table_(table) {
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t first = 0;
      while (!orv::plinth::EqualsNoCase(table[first].name, table[i].name)) ++first;
      firstEqual_[i] = first;
    }
  }

  // The first entry whose name compares equal to `name` without regard to case;
  // ErrUnknownAttribute (35) when there is none. A name written exactly as the table writes it
  // (as hosts mostly do) is found without the collation, with the same answer.
  const Entry& Find(const orv::plinth::StringBase& name) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (table_[i].name == name.view()) return table_[firstEqual_[i]];
    }
    for (const Entry& entry : table_) {
      if (orv::plinth::EqualsNoCase(name.view(), entry.name)) return entry;
    }
    throw ErrUnknownAttribute;
  }

 private:
  const Entry (&table_)[N];
  std::array<std::size_t, N> firstEqual_{};
};

}  // namespace DataCache
