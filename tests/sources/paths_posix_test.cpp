/*
 * Pins the POSIX path rules: a leading slash makes a text absolute, and JoinPath adds at most one
 * separator.
 */
#include <gtest/gtest.h>

#include "sources/paths.h"

namespace PlgCfg {
namespace {

StringBase S(std::u16string_view text) { return StringBase(text); }

TEST(PathRules, AbsoluteTestAndJoin) {
  EXPECT_TRUE(IsAbsolutePath(u"/x"));
  EXPECT_TRUE(IsAbsolutePath(u"//server/x"));
  // Drive and double-backslash forms are relative here, and "~" gets no expansion.
  for (std::u16string_view relative : {u"", u"x", u"./x", u"C:\\x", u"\\\\server\\x", u"~/x"}) {
    EXPECT_FALSE(IsAbsolutePath(relative)) << S(relative).toUtf8();
  }
  struct Case {
    std::u16string_view base, name, joined;
  };
  // An absolute name replaces the base; an empty name still gains the slash, so "/a" gives "/a/".
  const Case cases[] = {
      {u"/a", u"b", u"/a/b"},    {u"/a/", u"b", u"/a/b"}, {u"/a", u"/b", u"/b"},
      {u"", u"b", u"b"},         {u"/a", u"", u"/a/"},    {u"a", u"b/c", u"a/b/c"},
      {u"/a//", u"b", u"/a//b"}, {u"/", u"b", u"/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(S(c.base), S(c.name)).view(), c.joined)
        << S(c.base).toUtf8() << " + " << S(c.name).toUtf8();
  }
}

}  // namespace
}  // namespace PlgCfg
