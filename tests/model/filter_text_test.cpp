// Reading and writing the filter texts of store types.
#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "model/filter_text.h"

using DataCache::FilterPair;
using orv::plinth::StringBase;

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

Pairs Plain(const std::vector<FilterPair>& pairs) {
  Pairs plain;
  for (const FilterPair& pair : pairs)
    plain.emplace_back(pair.description.view(), pair.extension.view());
  return plain;
}

std::vector<FilterPair> Filters(const Pairs& pairs) {
  std::vector<FilterPair> filters;
  for (const auto& [description, extension] : pairs)
    filters.push_back({StringBase(description), StringBase(extension)});
  return filters;
}

TEST(FilterText, Walk) {
  const struct {
    std::u16string_view text;
    Pairs pairs;
  } cases[] = {
      {u"", {}},
      {u"no bar at all", {}},
      {u"Text files|*.txt;*.log|", {{u"Text files", u"txt"}, {u"Text files", u"log"}}},
      {u"Text files|*.txt; *.log|All files|*.*|",
       {{u"Text files", u"txt"}, {u"Text files", u"log"}, {u"All files", u"*"}}},
      // A last pattern list that no "|" closes runs to the end of the text.
      {u"Text|*.txt", {{u"Text", u"txt"}}},
      {u"A|*.a|B|*.bz;*.cz", {{u"A", u"a"}, {u"B", u"bz"}, {u"B", u"cz"}}},
      // A description without a pattern list after it names nothing.
      {u"A|*.a|Orphan", {{u"A", u"a"}}},
      // Patterns without an extension: no dot, a dot before a folder separator, nothing after it.
      {u"Mixed|readme;c:\\data.d\\*;dir/x.y/z;drive.c:x;*.;*.md|", {{u"Mixed", u"md"}}},
      {u"|*.x|", {{u"", u"x"}}},
      {u"Archives|*.tar.gz|", {{u"Archives", u"gz"}}},
      {u"Twice|*.a;*.a|", {{u"Twice", u"a"}, {u"Twice", u"a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringBase(c.text).toUtf8());
    EXPECT_EQ(Plain(DataCache::WalkFilterText(c.text)), c.pairs);
  }
}

TEST(FilterText, WritersCloseEveryListAndReadBack) {
  const Pairs pairs = {{u"Text files", u"txt"},
                       {u"text FILES", u"log"},
                       {u"All files", u"*"},
                       {u"Text files", u"md"}};
  const StringBase grouped = DataCache::FilterTextGrouped(Filters(pairs));
  EXPECT_EQ(grouped.view(), u"Text files|*.txt; *.log|All files|*.*|Text files|*.md|");
  const StringBase single = DataCache::FilterTextOnePerPair(Filters(pairs));
  EXPECT_EQ(single.view(), u"Text files|*.txt|text FILES|*.log|All files|*.*|Text files|*.md|");
  // Reading back gives every pair; a grouped run takes the description of its first pair.
  Pairs expected = pairs;
  expected[1].first = u"Text files";
  EXPECT_EQ(Plain(DataCache::WalkFilterText(grouped.view())), expected);
  EXPECT_EQ(Plain(DataCache::WalkFilterText(single.view())), pairs);
  EXPECT_TRUE(DataCache::FilterTextGrouped({}).empty());
  EXPECT_TRUE(DataCache::FilterTextOnePerPair({}).empty());
}

}  // namespace
