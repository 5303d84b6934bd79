#include "model/attribute_table.h"

#include <string>

#include <gtest/gtest.h>

#include "support/compare.h"

namespace DataCache {
namespace {

using Entry = NamedAttribute<int>;

// Two names of the table compare equal ("Name" and "name"; "Stra\u00dfe" and "STRASSE" where the
// collation takes the sharp s for "ss"), so the exact spelling of the later one must still answer
// the first, as the collation's walk does.
constexpr Entry kTable[] = {
    {u"Name", 0},
    {u"version", 1},
    {u"name", 2},
    {u"caf\u00e9", 3},
    {u"\u03a9mega", 4},
    {u"\u65e5\u672c", 5},
    {u"Stra\u00dfe", 6},
    {u"STRASSE", 7},
    {u"instance_attributes", 8},
    {u"a\u0001b", 9},
    {u"\u041c\u043e\u0441\u043a\u0432\u0430", 10},
};

// The answer of the walk that compares every entry by collation, in table order; -1 for none.
int ByCollation(std::u16string_view name) {
  for (const Entry& entry : kTable) {
    if (orv::plinth::EqualsNoCase(name, entry.name)) return entry.attribute;
  }
  return -1;
}

int Found(const AttributeTable<Entry, std::size(kTable)>& table, std::u16string_view name) {
  try {
    return table.Find(orv::plinth::StringBase(name)).attribute;
  } catch (cErrCodeDa code) {
    EXPECT_EQ(ErrUnknownAttribute, code);
    return -1;
  }
}

TEST(AttributeTable, FindsWhatTheCollationWalkFinds) {
  const AttributeTable table(kTable);
  const std::u16string_view names[] = {
      u"Name",
      u"name",
      u"NAME",
      u"version",
      u"VERSION",
      u"caf\u00e9",
      u"CAF\u00c9",
      u"cafe",
      u"cafe\u0301",
      u"\u03a9mega",
      u"\u03c9MEGA",
      u"\u65e5\u672c",
      u"\u65e5",
      u"Stra\u00dfe",
      u"STRASSE",
      u"strasse",
      u"ab",
      u"a\u0001b",
      u"AB",
      u"instance_attributes",
      u"INSTANCE_ATTRIBUTES",
      u"\u041c\u041e\u0421\u041a\u0412\u0410",
      u"",
      u"unknown",
  };
  for (std::u16string_view name : names) {
    SCOPED_TRACE(testing::Message() << "name " << (&name - names));
    EXPECT_EQ(ByCollation(name), Found(table, name));
  }
}

}  // namespace
}  // namespace DataCache
