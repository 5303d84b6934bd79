// Runs in its own process with the locale environment set before the collator is first used.
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/compare.h"

namespace orv::plinth {
namespace {

[[maybe_unused]] const bool kLocaleSet = [] { return ::setenv("LC_ALL", ZOL_TEST_LOCALE, 1) == 0; }();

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
