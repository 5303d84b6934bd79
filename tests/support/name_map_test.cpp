#include "support/name_map.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/compare.h"

namespace orv::plinth {
namespace {

using Plain = std::map<StringBase, int, NoCaseLess>;

// Latin, accented, German, Greek, Cyrillic, Japanese and Turkish names in several letter cases,
// with characters the collation ignores (a control character, a combining accent spelled apart).
const std::u16string kNames[] = {
    u"csv",
    u"CSV",
    u"Csv",
    u"caf\u00e9",
    u"CAF\u00c9",
    u"cafe",
    u"cafe\u0301",
    u"\u00df",
    u"SS",
    u"ss",
    u"Stra\u00dfe",
    u"STRASSE",
    u"\u03a9mega",
    u"\u03c9MEGA",
    u"\u041c\u043e\u0441\u043a\u0432\u0430",
    u"\u041c\u041e\u0421\u041a\u0412\u0410",
    u"\u65e5\u672c",
    u"\u65e5\u672c\u8a9e",
    u"a\u0001b",
    u"ab",
    u"AB",
    u"\u0130stanbul",
    u"istanbul",
    u"ISTANBUL",
    u" ",
    u"",
    u"x_1",
    u"X_1",
    u"Type00001",
    u"type00001",
};

std::vector<std::u16string> KeysOf(const Plain& plain) {
  std::vector<std::u16string> keys;
  for (const auto& entry : plain) keys.emplace_back(entry.first.view());
  return keys;
}

std::vector<std::u16string> KeysOf(const NameMap<int>& map) {
  std::vector<std::u16string> keys;
  for (const auto& entry : map) keys.emplace_back(entry.first.view());
  return keys;
}

// Each name of the table is looked up in both maps: the same entry, or none in both.
void ExpectSameFinds(const Plain& plain, const NameMap<int>& map) {
  for (const std::u16string& name : kNames) {
    SCOPED_TRACE(testing::Message() << "name " << (&name - kNames));
    const auto expected = plain.find(std::u16string_view(name));
    const auto found = map.find(std::u16string_view(name));
    ASSERT_EQ(expected == plain.end(), found == map.end());
    if (expected == plain.end()) continue;
    EXPECT_EQ(expected->first.view(), found->first.view());
    EXPECT_EQ(expected->second, found->second);
    EXPECT_EQ(1u, map.count(StringBase(std::u16string_view(name))));
  }
}

// The map answers as the plain collation-ordered map does, whichever spelling came first: every
// insertion is taken or refused alike, the order is the same, and so is every look-up, also after
// entries went.
TEST(NameMap, AnswersAsTheCollationOrderedMap) {
  for (std::size_t first = 0; first < std::size(kNames); ++first) {
    SCOPED_TRACE(testing::Message() << "starting at " << first);
    Plain plain;
    NameMap<int> map;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      const StringBase name{std::u16string_view(kNames[(first + i) % std::size(kNames)])};
      const int value = static_cast<int>(i);
      EXPECT_EQ(plain.try_emplace(name, value).second, map.try_emplace(name, value).second);
    }
    EXPECT_EQ(KeysOf(plain), KeysOf(map));
    EXPECT_EQ(plain.size(), map.size());
    ExpectSameFinds(plain, map);

    // Every other entry goes, through erase and EraseIf.
    bool drop = false;
    std::erase_if(plain, [&](const auto&) { return drop = !drop; });
    drop = false;
    const std::size_t before = map.size();
    EXPECT_EQ(before - plain.size(), map.EraseIf([&](const auto&) { return drop = !drop; }));
    if (!map.empty()) {
      plain.erase(plain.begin());
      map.erase(map.begin());
    }
    EXPECT_EQ(KeysOf(plain), KeysOf(map));
    ExpectSameFinds(plain, map);

    // Names taken in again after their entry went are found by their new spelling.
    for (const std::u16string& name : kNames) {
      const StringBase key{std::u16string_view(name)};
      EXPECT_EQ(plain[key], map[key]);
    }
    EXPECT_EQ(KeysOf(plain), KeysOf(map));
    ExpectSameFinds(plain, map);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.end(), map.find(std::u16string_view(u"csv")));
  }
}

TEST(NameMap, AtThrowsForANameWithoutEntry) {
  NameMap<int> map;
  map[StringBase(u"Alpha")] = 1;
  EXPECT_EQ(1, map.at(StringBase(u"ALPHA")));
  EXPECT_THROW(map.at(StringBase(u"beta")), std::out_of_range);
}

}  // namespace
}  // namespace orv::plinth
