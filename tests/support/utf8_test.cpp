/*
 * Runs the codec over the shared table of UTF-8 edge cases and over UTF-16 with surrogates in and
 * out of pairs. The checking functions must agree with the flag in each row.
 */
#include "support/utf8.h"

#include <string>

#include <gtest/gtest.h>

#include "utf8_cases.h"

namespace zol::support {
namespace {

TEST(Utf8Codec, DecodesAndChecksEdgeCases) {
  for (const test::Utf8Case& c : test::kUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.decoded, DecodeUtf8(c.bytes));
    EXPECT_EQ(c.wellFormed, IsUtf8(c.bytes));
    if (c.wellFormed) {
      // Ill-formed input cannot make the round trip: its replacements would encode as EF BF BD,
      // not as the original bytes.
      EXPECT_EQ(c.bytes, EncodeUtf8(c.decoded));
    }
  }
}

TEST(Utf8Codec, EncodesLoneSurrogatesAsReplacement) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::u16string text;
    std::string encoded;
    bool wellFormed;
  } cases[] = {
      {"pair", {u'a', 0xD83D, 0xDE00}, "a\xF0\x9F\x98\x80", true},
      {"high at the end", {u'a', 0xD800}, "a" + replacement, false},
      {"high before a non-surrogate", {0xDBFF, u'b'}, replacement + "b", false},
      {"low alone", {0xDC00}, replacement, false},
      {"reversed pair", {0xDE00, 0xD83D}, replacement + replacement, false},
      {"two highs then a low", {0xD800, 0xD800, 0xDC00}, replacement + "\xF0\x90\x80\x80", false},
  };
  // In D800 D800 DC00 the first unit is replaced, and the second pairs with DC00 to U+10000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoded, EncodeUtf8(c.text));
    EXPECT_EQ(c.wellFormed, IsUtf16(c.text));
  }
}

}  // namespace
}  // namespace zol::support
