// The character sets as Windows converts them: the system's code pages, the ANSI code page as the
// system code page.
#include "support/charset.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace orv::plinth {
namespace {

TEST(Charset, UnconvertibleTextBecomesWhatTheCodePageGives) {
  // A lead byte without its trail byte becomes code page 932's default character.
  EXPECT_EQ(u"a\u30FB", NarrowToWide("a\x81", "cp932").view());
  // US-ASCII gives ASCII whatever the bytes.
  const StringBase ascii = NarrowToWide("caf\xE9", "US-ASCII");
  ASSERT_EQ(4u, ascii.size());
  for (char16_t unit : ascii.view()) EXPECT_LT(unit, 0x80) << static_cast<int>(unit);
  // Characters a set lacks become their nearest match there, or '?' when it has none.
  EXPECT_EQ("cafe", WideToNarrow(u"caf\u00E9", "US-ASCII"));
  EXPECT_EQ("a?", WideToNarrow(u"a\u4E00", "US-ASCII"));
}

TEST(Charset, SystemCodePageIsTheAnsiCodePage) {
  const char16_t loneSurrogate[] = {u'a', 0xDC00, 0};
  switch (::GetACP()) {
    case 1252:
      EXPECT_EQ(u"caf\u00E9", NarrowToWide("caf\xE9").view());
      EXPECT_EQ("caf\xE9", WideToNarrow(u"caf\u00E9"));
      EXPECT_EQ("a?", WideToNarrow(loneSurrogate));
      break;
    case CP_UTF8:
      EXPECT_EQ(u"caf\u00E9 \uFFFD", NarrowToWide("caf\xC3\xA9 \xFF").view());
      EXPECT_EQ("a\xEF\xBF\xBD", WideToNarrow(loneSurrogate));
      break;
    default:
      GTEST_SKIP() << "no expectations for ANSI code page " << ::GetACP();
  }
}

}  // namespace
}  // namespace orv::plinth
