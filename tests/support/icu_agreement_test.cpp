// The portable UTF-8 codec and case folding against ICU, whose results they must give exactly.
#include <ios>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "icu_reference.h"
#include "support/case_fold.h"
#include "support/utf8.h"
#include "utf8_cases.h"

namespace zol::support {
namespace {

using namespace std::string_literals;

using zol::test::IcuDecode;
using zol::test::IcuEncode;
using zol::test::IcuWellFormed;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : bytes) text += {kDigits[b >> 4], kDigits[b & 15], ' '};
  return text;
}

// Stops at the first disagreement: one finding is enough, a flood of them hides it.
void ExpectDecodingAsIcu(std::string_view bytes) {
  ASSERT_EQ(IcuDecode(bytes), DecodeUtf8(bytes)) << Hex(bytes);
  ASSERT_EQ(IcuWellFormed(bytes), IsUtf8(bytes)) << Hex(bytes);
}

TEST(IcuAgreement, Utf8EdgeCasesDecodeAsIcuDoes) {
  for (const test::Utf8Case& c : test::kUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.decoded, IcuDecode(c.bytes));
    EXPECT_EQ(c.wellFormed, IcuWellFormed(c.bytes));
  }
}

TEST(IcuAgreement, EverySequenceOfOneAndTwoBytes) {
  for (int first = 0; first < 256; ++first) {
    const std::string one(1, static_cast<char>(first));
    ExpectDecodingAsIcu(one);
    for (int second = 0; second < 256; ++second)
      ExpectDecodingAsIcu(one + static_cast<char>(second));
  }
}

// Sequences of three and four bytes drawn from the bytes where the rules change: ASCII, the
// limits of the continuation ranges that lead bytes E0, ED, F0 and F4 allow, and the leads.
TEST(IcuAgreement, SequencesOfBoundaryBytes) {
  const std::string boundaries =
      "\x00\x41\x7F\x80\x81\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xC3\xDF\xE0\xE1\xEC\xED\xEE\xEF\xF0"
      "\xF1\xF3\xF4\xF5\xF7\xF8\xFE\xFF"s;
  std::string bytes(4, '\0');
  for (char a : boundaries) {
    for (char b : boundaries) {
      for (char c : boundaries) {
        bytes.assign({a, b, c});
        ExpectDecodingAsIcu(bytes);
        for (char d : boundaries) {
          bytes.assign({a, b, c, d});
          ExpectDecodingAsIcu(bytes);
        }
      }
    }
  }
}

TEST(IcuAgreement, EncodingAsIcu) {
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string text{static_cast<char16_t>(unit), u'a'};
    ASSERT_EQ(IcuEncode(text), EncodeUtf8(text)) << static_cast<uint32_t>(unit);
  }
  const char16_t boundaries[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                                 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  for (char16_t a : boundaries) {
    for (char16_t b : boundaries) {
      for (char16_t c : boundaries) {
        const std::u16string text{a, b, c};
        ASSERT_EQ(IcuEncode(text), EncodeUtf8(text)) << Hex(EncodeUtf8(text));
      }
    }
  }
}

TEST(IcuAgreement, CaseFoldingOfEveryCodePoint) {
  for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
    std::u16string text, folded;
    // A surrogate code point stands for a lone surrogate unit, which folding keeps.
    const UChar32 expected = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    for (auto [from, to] : {std::pair{c, &text}, std::pair{expected, &folded}}) {
      if (U_IS_BMP(from)) {
        *to += static_cast<char16_t>(from);
      } else {
        *to += U16_LEAD(from);
        *to += U16_TRAIL(from);
      }
    }
    // Beside a unit beyond ASCII, so that ASCII code points take the table too.
    ASSERT_EQ(folded + u'\u00E9', FoldCase(text + u'\u00C9'))
        << "U+" << std::hex << c
        << ": the table is out of date; regenerate it (tools/gen-case-fold)";
    if (c < 0x80) {
      ASSERT_EQ(folded, FoldCase(text)) << c;
    }
  }
}

}  // namespace
}  // namespace zol::support
