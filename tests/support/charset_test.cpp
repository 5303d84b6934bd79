/*
 * Checks conversion between narrow and UTF-16 text, by character set name and through the UTF-8
 * pair. Results are compared with written-out literals, not with the opposite conversion's output,
 * so two errors that cancel out still show. The UTF-8 pair is uneven on bad input: decoding throws
 * InvalidSequence, while encoding puts U+FFFD in place of an unpaired surrogate.
 */
#include "support/charset.h"

#include <string>

#include <gtest/gtest.h>

#include "support/exceptions.h"

namespace orv::plinth {
namespace {

using namespace std::string_view_literals;

TEST(Charset, OnlyKnownLocaleNames) {
  // Names match by exact spelling and case: "cp932" is taken below, "CP932" is refused here.
  for (const char* name : {"cp1252", "utf-8", "UTF-8", "us-ascii", "CP932", "C"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(NarrowToWide("abc", name), exception::InvalidLocale);
    EXPECT_THROW(WideToNarrow(u"abc", name), exception::InvalidLocale);
  }
  for (const char* name : {"", "US-ASCII", "cp932"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(u"abc", NarrowToWide("abc", name).view());
    EXPECT_EQ("abc", WideToNarrow(u"abc", name));
    EXPECT_TRUE(NarrowToWide("", name).empty());
    EXPECT_EQ("", WideToNarrow(u"", name));
  }
}

TEST(Charset, Cp932RoundTrip) {
  // "Japanese text" in Japanese, and its Shift-JIS (code page 932) bytes.
  const std::u16string_view wide = u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8 1";
  const std::string narrow = "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67 1";
  EXPECT_EQ(narrow, WideToNarrow(wide, "cp932"));
  EXPECT_EQ(wide, NarrowToWide(narrow, "cp932").view());
}

TEST(Utf8, StrictDecodingRejectsMalformedSequences) {
  struct Case {
    const char* name;
    std::string_view bytes;
  } malformed[] = {
      {"truncated", "ab\xC3"},
      {"stray continuation", "\x80"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"invalid byte", "\xFF"},
      {"missing continuation",
       "\xE2\x82"
       "a"},
  };
  for (const Case& c : malformed) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Utf8ToUtf16(c.bytes), exception::InvalidSequence);
  }
}

TEST(Utf8, RoundTrips) {
  // The views with an embedded zero need the sv suffix; built from a plain literal they would end
  // at the zero.
  struct Case {
    std::string_view utf8;
    std::u16string_view utf16;
  } cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"a\0b"sv, u"a\0b"sv},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.utf8.size());
    EXPECT_EQ(c.utf16, Utf8ToUtf16(c.utf8));
    EXPECT_EQ(c.utf8, Utf16ToUtf8(c.utf16));
  }
  // A low surrogate before a high one forms no pair, so each unit becomes its own U+FFFD, the
  // bytes EF BF BD. The closing 0 ends the view made from the array.
  const char16_t reversedPair[] = {0xDE00, 0xD83D, 0};
  EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD", Utf16ToUtf8(reversedPair));
}

}  // namespace
}  // namespace orv::plinth
