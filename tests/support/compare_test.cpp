/*
 * Checks the two orders for UTF-16 names, one that ignores case and one by code unit, and the two
 * things built on the first: the NoCaseLess map order and the NoCaseKey keys. The comparisons are
 * held to exactly -1, 0 or 1, not just to a sign. Keys are tested against CompareNoCase itself, so
 * the two must change together.
 */
#include "support/compare.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orv::plinth {
namespace {

TEST(CompareNoCase, IgnoresCaseButNotLettersOrAccents) {
  struct Case {
    std::u16string_view a, b;
    int expected;
  } cases[] = {
      {u"abc", u"ABC", 0},
      {u"Store_Type", u"store_type", 0},
      {u"ab", u"abc", -1},
      {u"abc", u"ab", 1},
      {u"a", u"B", -1},
      {u"B", u"a", 1},  // not the code-unit order
      {u"e", u"\u00E9", -1},
      {u"\u00C9", u"\u00E9", 0},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"file_filter", u"file_filters", -1},
  };
  for (const Case& c : cases) {
    // The index comes from the element's address, so the loop variable has to stay a reference.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(c.expected, CompareNoCase(c.a, c.b));
    // Swapping the arguments must flip the sign, as an ordered map relies on a consistent order.
    EXPECT_EQ(-c.expected, CompareNoCase(c.b, c.a));
    EXPECT_EQ(c.expected == 0, EqualsNoCase(c.a, c.b));
  }
}

TEST(CompareNoCase, CountedTextsCompareOverTheirLengths) {
  const std::u16string_view text = u"abcdef";
  // The view stops inside a longer text: the unit after "abc" is 'd', so a comparison that ran on
  // to a terminator would not give 0.
  EXPECT_EQ(0, CompareNoCase(text.substr(0, 3), u"ABC"));
  EXPECT_EQ(-1, CompareNoCase(text.substr(0, 2), u"ABC"));
}

TEST(CompareCase, ByCodeUnit) {
  EXPECT_NE(0, CompareCase(u"abc", u"ABC"));
  EXPECT_EQ(-1, CompareCase(u"ab", u"abc"));
  EXPECT_EQ(1, CompareCase(u"b", u"abc"));
  // 'B' is 0x42 and 'a' is 0x61, so this is the reverse of what CompareNoCase gives for the same
  // pair.
  EXPECT_EQ(-1, CompareCase(u"B", u"a"));
  EXPECT_EQ(0, CompareCase(u"", u""));
}

TEST(NoCaseLess, OrderedMapKeysIgnoreCase) {
  std::map<StringBase, int, NoCaseLess> names;
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"ALPHA", u"Beta2"}) {
    // "ALPHA" equals the stored "Alpha" and is refused, so the first spelling stays as the key and
    // four entries remain.
    names.emplace(StringBase(name), static_cast<int>(names.size()));
  }
  std::vector<std::u16string> order;
  for (const auto& [name, index] : names) order.emplace_back(name.view());
  EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"beta", u"Beta2", u"gamma"}), order);

  // Transparent lookups need no StringBase.
  const auto found = names.find(std::u16string_view(u"BETA"));
  ASSERT_NE(names.end(), found);
  EXPECT_EQ(u"beta", found->first.view());
  EXPECT_EQ(0u, names.count(std::u16string_view(u"delta")));
}

}  // namespace
// The key stands for the comparison: equal keys exactly where the comparison finds two names
// equal, for Latin and other scripts, case and accent variants, and ignorable characters.
TEST(NoCaseKey, EqualKeysExactlyForNamesThatCompareEqual) {
  const std::u16string names[] = {
      u"csv",    u"CSV", u"Csv", u"caf\u00e9",  u"CAF\u00c9",  u"cafe",         u"cafe\u0301",
      u"\u00df", u"SS",  u"ss",  u"\u03a9mega", u"\u03c9MEGA", u"\u65e5\u672c", u"a\u0001b",
      u"ab",     u" ",   u"x_1", u"X_1",        u"\u0130"};
  for (const std::u16string& a : names) {
    // The inner loop starts from the beginning again, so pairs are tried in both orders and each
    // name also meets itself.
    for (const std::u16string& b : names) {
      EXPECT_EQ(NoCaseKey(a) == NoCaseKey(b), CompareNoCase(a, b) == 0)
          << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
    }
  }
}

}  // namespace orv::plinth
