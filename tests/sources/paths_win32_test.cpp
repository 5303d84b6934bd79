/*
 * Pins the Windows path rules: what counts as absolute, and when JoinPath inserts a backslash or
 * drops the base.
 */
#include <gtest/gtest.h>

#include "sources/paths.h"

namespace PlgCfg {
namespace {

StringBase S(std::u16string_view text) { return StringBase(text); }

TEST(PathRules, AbsoluteTestAndJoin) {
  for (std::u16string_view absolute : {u"C:\\x", u"c:\\", u"AB:\\x", u"\\\\server\\x", u"\\\\"}) {
    EXPECT_TRUE(IsAbsolutePath(absolute)) << S(absolute).toUtf8();
  }
  // A drive needs one or two letters, a colon and a backslash; forward slashes do not qualify.
  for (std::u16string_view relative :
       {u"", u"x", u".\\x", u"\\x", u"C:x", u"C:", u"1:\\x", u"ABC:\\x", u"/x", u"C:/x", u"\\"}) {
    EXPECT_FALSE(IsAbsolutePath(relative)) << S(relative).toUtf8();
  }
  struct Case {
    std::u16string_view base, name, joined;
  };
  // A name with a single leading backslash is not absolute, so it is appended after a separator
  // and the backslash doubles. A trailing "/" does not count as a separator.
  const Case cases[] = {
      {u"C:\\a", u"b", u"C:\\a\\b"},
      {u"C:\\a\\", u"b", u"C:\\a\\b"},
      {u"C:\\a", u"\\\\s\\b", u"\\\\s\\b"},
      {u"C:\\a", u"D:\\b", u"D:\\b"},
      {u"", u"b", u"b"},
      {u"C:\\a", u"\\b", u"C:\\a\\\\b"},
      {u"C:\\a", u"", u"C:\\a\\"},
      {u"C:\\", u"b", u"C:\\b"},
      {u"C:\\a/", u"b", u"C:\\a/\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(S(c.base), S(c.name)).view(), c.joined)
        << S(c.base).toUtf8() << " + " << S(c.name).toUtf8();
  }
}

}  // namespace
}  // namespace PlgCfg
