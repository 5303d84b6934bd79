// The host kit's UTF-8 conversion, which every text a host shows or writes goes through.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <zolhost/strings.h>

namespace {

// Texts go to UTF-8 whole, whether they are ASCII throughout, start with ASCII or do not; a lone
// surrogate becomes U+FFFD.
TEST(HostUtf8, ToUtf8WritesEveryText) {
  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b'};
  const struct {
    std::u16string_view text;
    std::string_view utf8;
  } cases[] = {
      {u"", ""},
      {u"Type00001", "Type00001"},
      {u"Stra\u00dfe",
       "Stra\xc3\x9f"
       "e"},
      {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
      {u"x\u20ac", "x\xe2\x82\xac"},
      {u"ab\U0001F600c",
       "ab\xf0\x9f\x98\x80"
       "c"},
      {std::u16string_view(loneSurrogate, 3),
       "a\xef\xbf\xbd"
       "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(zolhost::ToUtf8(c.text), c.utf8);
}

}  // namespace
