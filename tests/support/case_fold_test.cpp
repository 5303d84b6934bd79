#include "support/case_fold.h"

#include <string>

#include <gtest/gtest.h>

namespace zol::support {
namespace {

TEST(CaseFold, SimpleFoldingCodePointByCodePoint) {
  struct Case {
    const char* name;
    std::u16string text, folded;
  } cases[] = {
      {"ASCII", u"Store_Types 2", u"store_types 2"},
      {"Latin and Greek", u"\u00C4rende \u03A3\u03C2", u"\u00E4rende \u03C3\u03C3"},
      {"capital sharp s to its small form, which stays", u"\u1E9E\u00DF", u"\u00DF\u00DF"},
      {"Kelvin sign", u"\u212A", u"k"},
      {"no simple folding for dotted capital I", u"\u0130", u"\u0130"},
      {"supplementary", u"\U00010400x\U0001E900", u"\U00010428x\U0001E922"},
      {"lone surrogates kept",
       {u'A', 0xDC00, u'\u00C9', 0xD801},
       {u'a', 0xDC00, u'\u00E9', 0xD801}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.folded, FoldCase(c.text));
  }
}

}  // namespace
}  // namespace zol::support
