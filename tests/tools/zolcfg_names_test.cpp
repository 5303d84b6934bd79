// zolcfg orders and matches names with its own comparison, since it reaches the driver only
// through the library's exports; the two must agree on every name, or zolcfg finds a store type
// the driver does not (or the other way round) and lists names in another order than the driver
// keeps them. Runs once per locale, started with LC_ALL set (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "support/compare.h"
#include "system.h"

namespace {

// Names that differ in letter case, accents, script, width, composition and characters that
// collation ignores, besides plain differences. Each is compared with every other.
constexpr std::u16string_view kNames[] = {
    u"",
    u"CSV",
    u"csv",
    u"Csv",
    u"csv ",
    u"c sv",
    u"c-sv",
    u"CSV2",
    u"csv10",
    u"csv9",
    u"\uFF23\uFF33\uFF36",  // full-width CSV
    u"r\u00E9sum\u00E9",    // resume with acute accents, composed
    u"re\u0301sume\u0301",  // the same, decomposed
    u"R\u00C9SUM\u00C9",
    u"resume",
    u"\u00E4rlig",  // a with diaeresis: after z in Swedish, with a elsewhere
    u"\u00C4RLIG",
    u"arlig",
    u"zebra",
    u"Stra\u00DFe",  // sharp s
    u"STRASSE",
    u"strasse",
    u"istanbul",
    u"\u0130STANBUL",  // capital I with dot above
    u"ISTANBUL",
    u"\u0131stanbul",                               // dotless i
    u"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3",  // Greek capitals
    u"\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2",  // the same in small letters, final sigma
    u"\u041C\u043E\u0441\u043A\u0432\u0430",        // Cyrillic
    u"\u041C\u041E\u0421\u041A\u0412\u0410",
    u"\u6771\u4EAC",  // CJK ideographs
    u"\u4EAC\u90FD",
    u"\u304B\u306A",  // hiragana
    u"\u30AB\u30CA",  // katakana
    u"ab",
    u"a\u00ADb",  // soft hyphen, ignorable
    u"a\u200Db",  // zero width joiner, ignorable
    u"a\tb",
    u"AB\u0301",  // combining accent on B
};

std::string Hex(std::u16string_view text) {
  std::string shown;
  for (const char16_t unit : text) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
    shown += buffer;
  }
  return shown.empty() ? "(empty)" : shown;
}

TEST(ZolcfgNames, CompareAsTheDriverDoes) {
  for (const std::u16string_view a : kNames) {
    for (const std::u16string_view b : kNames) {
      EXPECT_EQ(orv::plinth::CompareNoCase(a, b), zolcfg::system::CompareNamesInUserLocale(a, b))
          << Hex(a) << "against " << Hex(b);
    }
  }
}

}  // namespace
