// Runs in its own process, started with the locale variable LC_ALL set (see CMakeLists.txt).
#include <gtest/gtest.h>

#include "support/compare.h"

namespace orv::plinth {
namespace {

TEST(CollationLocale, CaseIsIgnoredInThisLocale) {
  EXPECT_EQ(0, CompareNoCase(u"abc", u"ABC"));
  EXPECT_EQ(-1, CompareNoCase(u"a", u"B"));
}

// Swedish sorts a-diaeresis after z; the root order sorts it with a.
TEST(CollationLocale, OrderFollowsTheEnvironment) {
  EXPECT_EQ(ZOL_TEST_DIAERESIS_AFTER_Z ? 1 : -1, CompareNoCase(u"\u00E4", u"z"));
}

}  // namespace
}  // namespace orv::plinth
