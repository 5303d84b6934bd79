// Required and optional initial values of a new instance, taken from the host's iterator.
#include <zolhost/app_model.h>
#include <zolhost/requests.h>

#include "model/initial_values.h"
#include "model_fixture.h"

namespace {

// Checks how the initial values of a new instance are looked up by name. GetRequiredValue refuses
// anything but exactly one value of the asked type, while GetOptionalStringValue answers a value
// that is not there with an empty string. Both take what they find out of the host's iteration, so
// what Next still yields are the values nobody asked for, and both have to close each lookup they
// open.
class InitialValuesTest : public ModelTest {};

TEST_F(InitialValuesTest, RequiredValueMustBeOneValueOfTheType) {
  // `late` holds a single text, but its window starts at 2, which is refused just like the window
  // of two values.
  zolhost::Request one, two(nullptr, 1, 2), late(nullptr, 2, 1), number, empty;
  one.SetStrings({u"alpha"});
  two.SetStrings({u"a", u"b"});
  late.SetStrings({u"a"});
  const int32_t value = 7;
  number.SetPlain(DataCache::DT_LONG, &value, 1);
  empty.SetStrings({});
  zolhost::InitialValueSet values;
  values.Add(u"one", one.get());
  values.Add(u"two", two.get());
  values.Add(u"late", late.get());
  values.Add(u"number", number.get());
  values.Add(u"empty", empty.get());

  // Added as "one" and found as "ONE": names match without regard to case.
  EXPECT_EQ(DataCache::GetRequiredValue(&values, u"ONE", DataCache::DT_STRING)
                .GetSequence()
                .GetFirstString()
                .view(),
            u"alpha");
  for (auto name : {u"two", u"late", u"number", u"empty", u"missing"}) {
    // The names are plain ASCII, so narrowing each char16_t to a char keeps them readable in the
    // trace.
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    EXPECT_EQ(StatusOf([&] { DataCache::GetRequiredValue(&values, name, DataCache::DT_STRING); }),
              DataCache::ErrNotAllowed);
  }
  EXPECT_EQ(StatusOf([&] { DataCache::GetRequiredValue(nullptr, u"one", DataCache::DT_STRING); }),
            DataCache::ErrNotAllowed);
  // The refused lookups count too: an error path must not leave one open.
  EXPECT_EQ(values.openLookups(), 0);
}

TEST_F(InitialValuesTest, TakenValuesAreNotHandedOutAgain) {
  zolhost::Request name, path, alias;
  name.SetStrings({u"n"});
  path.SetStrings({u"p"});
  alias.SetStrings({u"a"});
  zolhost::InitialValueSet values;
  values.Add(u"name", name.get());
  values.Add(u"filepath", path.get());
  values.Add(u"alias", alias.get());
  // The result is dropped on purpose; the call matters only because it takes the value.
  DataCache::GetRequiredValue(&values, u"name", DataCache::DT_STRING);
  EXPECT_EQ(DataCache::GetOptionalStringValue(&values, u"filepath").view(), u"p");
  EXPECT_EQ(values.Next(), alias.get());
  EXPECT_EQ(values.Next(), nullptr);
}

TEST_F(InitialValuesTest, OptionalValueIsEmptyUnlessOneIsAskedFor) {
  zolhost::Request one, two(nullptr, 1, 2), number;
  one.SetStrings({u"text"});
  two.SetStrings({u"a", u"b"});
  const int32_t value = 7;
  number.SetPlain(DataCache::DT_LONG, &value, 1);
  zolhost::InitialValueSet values;
  values.Add(u"one", one.get());
  values.Add(u"two", two.get());
  values.Add(u"number", number.get());

  EXPECT_EQ(DataCache::GetOptionalStringValue(&values, u"one").view(), u"text");
  // Two values are treated like none, but a single value of another type is an error, as the
  // number below shows.
  EXPECT_TRUE(DataCache::GetOptionalStringValue(&values, u"two").empty());
  EXPECT_TRUE(DataCache::GetOptionalStringValue(&values, u"missing").empty());
  EXPECT_TRUE(DataCache::GetOptionalStringValue(nullptr, u"one").empty());
  EXPECT_EQ(StatusOf([&] { DataCache::GetOptionalStringValue(&values, u"number"); }),
            DataCache::ErrTypeMismatch);
  EXPECT_EQ(values.openLookups(), 0);
}

}  // namespace
