// The character sets as POSIX systems convert them: ICU's converters, UTF-8 as the system code
// page.
#include "support/charset.h"

#include <gtest/gtest.h>

namespace orv::plinth {
namespace {

TEST(Charset, UnconvertibleTextIsReplaced) {
  struct Case {
    const char* locale;
    std::string_view narrow;
    std::u16string_view wide;
  } decoding[] = {
      {"",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"", "\xC3", u"\uFFFD"},
      {"US-ASCII", "caf\xE9", u"caf\uFFFD"},
      {"cp932", "a\x81", u"a\uFFFD"},  // lead byte without its trail byte
  };
  for (const Case& c : decoding) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(c.wide, NarrowToWide(c.narrow, c.locale).view());
  }
  const char16_t loneSurrogate[] = {u'a', 0xDC00, 0};
  EXPECT_EQ("a\xEF\xBF\xBD", WideToNarrow(loneSurrogate, ""));
  EXPECT_EQ("caf?", WideToNarrow(u"caf\u00E9", "US-ASCII"));
  EXPECT_EQ("?", WideToNarrow(u"\u00E9", "cp932"));
}

TEST(Charset, NarrowFromSystemCodePageIsUtf8) {
  EXPECT_EQ(u"gr\u00FC\u00DF \U0001F600",
            NarrowToWide("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80").view());
  EXPECT_EQ("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", WideToNarrow(u"gr\u00FC\u00DF \U0001F600"));
}

}  // namespace
}  // namespace orv::plinth
