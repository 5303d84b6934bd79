// File filters through the exports: the pairs of a store type's filter texts as instances, and
// creating and deleting them as rewrites of those texts.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_fixture.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

using zolhost::kFileFilter;
using zolhost::kStoreType;

// A store-type section with the two filter texts (a line only for a text that is given).
std::string Filters(const std::string& name, const std::optional<std::string>& builtIn,
                    const std::optional<std::string>& user = {}, const std::string& more = {}) {
  // The plug-in path is made from the section name, so each section a test writes gets its own
  // path.
  std::string section = StoreTypeSection(name, "/opt/" + name + ".dll");
  // An absent text and an empty one differ here: no value writes no key line at all, while an
  // empty string writes "FileFilter=" with nothing behind it. Stored() tells the two apart again
  // when it reads the file back.
  if (builtIn) section += "FileFilter=" + *builtIn + "\n";
  if (user) section += "UserFileFilter=" + *user + "\n";
  // The extra key lines must come last and end in a line break each, because the next section of a
  // test is appended directly behind them.
  return section + more;
}

// What a file filter reads: description, extension, "userdefined".
using Pair = std::tuple<std::u16string, std::u16string, std::u16string>;

// Reads file filters in two independent ways: through the driver's relations and attributes, and
// by parsing the store-types file directly. Tests compare both, so a change that updates the
// instances but not the file, or the reverse, shows up. The handles come from fixture calls that
// release them when the test ends.
class FileFilters : public ExportsTest {
 protected:
  // Text() answers "<status N>" for an attribute that fails, so a broken filter shows up as a pair
  // that does not match and not as a crash.
  Pair PairOf(Handle* filter) {
    return {Text(filter, u"description"), Text(filter, u"extension"), Text(filter, u"userdefined")};
  }
  // Keeps the order in which the relation answers, which callers compare with the order of the
  // pairs in the filter texts. A filter listed twice appears twice.
  std::vector<Pair> Pairs(Handle* type) {
    std::vector<Pair> pairs;
    for (Handle* filter : ReadHandles(type, u"filefilters")) pairs.push_back(PairOf(filter));
    return pairs;
  }
  // The file filter of the store type with that description and extension.
  Handle* Filter(Handle* type, std::u16string_view description, std::u16string_view extension) {
    // The first match wins. "userdefined" is not compared, because a description and extension
    // name one instance within a store type, whichever text holds it.
    for (Handle* filter : ReadHandles(type, u"filefilters")) {
      if (Text(filter, u"description") == description && Text(filter, u"extension") == extension)
        return filter;
    }
    // This failure does not stop the test, so a caller that goes on to dereference the handle has
    // to assert that it is not null first.
    ADD_FAILURE() << "no filter " << Utf8(description) << " " << Utf8(extension);
    return nullptr;
  }
  // Parses the file anew on each call, so it sees what the driver has just written. No value means
  // the key or section is missing; an empty string means the key is there with nothing in it.
  // Blanks around the value are trimmed, those inside it, as in "*.txt; *.log", are kept.
  std::optional<std::string> Stored(const std::string& section, const char* key) {
    return Types().value(section, key);
  }
};

// Puts each case into a store type of its own within one file, so a single start covers them all
// and the total at the end also checks that the cases do not mix.
TEST_F(FileFilters, EveryPairOfBothFilterTextsIsAnInstance) {
  struct Case {
    std::optional<std::string> builtIn, user;
    std::vector<Pair> pairs;
  };
  // Patterns without an extension give no pair: of the five in the "Docs" case only "*.doc" and
  // "*.md" count, since the dots in "notes.d/readme" and "old.d:x" belong to what stands before
  // the separator. "*.*" gives the extension "*", and the closing "|" may be missing. Built-in
  // pairs are listed before user-defined ones.
  const Case cases[] = {
      {"Text files|*.txt;*.log|",
       {},
       {{u"Text files", u"txt", u"0"}, {u"Text files", u"log", u"0"}}},
      {"Text files|*.txt;*.log|All files|*.*|",
       "",
       {{u"Text files", u"txt", u"0"}, {u"Text files", u"log", u"0"}, {u"All files", u"*", u"0"}}},
      {"Text|*.txt", {}, {{u"Text", u"txt", u"0"}}},
      {"A|*.a|B|*.bb", {}, {{u"A", u"a", u"0"}, {u"B", u"bb", u"0"}}},
      {"Docs|*.doc;readme;notes.d/readme;old.d:x; *.md|",
       {},
       {{u"Docs", u"doc", u"0"}, {u"Docs", u"md", u"0"}}},
      {{}, "Mine|*.min|", {{u"Mine", u"min", u"1"}}},
      {"Text files|*.txt|",
       "Mine|*.min|",
       {{u"Text files", u"txt", u"0"}, {u"Mine", u"min", u"1"}}},
      // One description and extension in both texts is one instance, listed twice.
      {"Text files|*.txt|",
       "Text files|*.txt|",
       {{u"Text files", u"txt", u"0"}, {u"Text files", u"txt", u"0"}}},
      {"Text files|*.txt|Logs|*.txt|",
       {},
       {{u"Text files", u"txt", u"0"}, {u"Logs", u"txt", u"0"}}},
      {"", "", {}},
  };
  std::string types;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    types += Filters("T" + std::to_string(i), cases[i].builtIn, cases[i].user);
  WriteTypes(types);
  WriteStores("");
  Start();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].builtIn.value_or("-") + " / " + cases[i].user.value_or("-"));
    Handle* type = Type(Utf16("T" + std::to_string(i)));
    ASSERT_NE(type, nullptr);
    // The order counts here, both within a text and between the built-in and the user text.
    EXPECT_THAT(Pairs(type), ElementsAreArray(cases[i].pairs));
    // The relation counts entries, not distinct instances, so the case with the same pair in both
    // texts still counts 2.
    EXPECT_EQ(CountValues(type, u"filefilters"), static_cast<int32_t>(cases[i].pairs.size()));
  }
  // The cases list 2+3+1+2+2+1+2+2+2+0 = 17 pairs. The pair that stands in both texts is one
  // instance, which leaves 16.
  EXPECT_EQ(Count(kFileFilter), 16);
}

// Covers the attributes a filter takes from its store type, the refusal of every kind of write,
// and the persistent key, which has to survive a rename of the store type.
TEST_F(FileFilters, AFilterAnswersForItsStoreTypeAndIsReadOnly) {
  WriteTypes(
      Filters("Texts", "Text files|*.txt|<d>Marked</d> & </s>|*.mrk|", {}, "Protected=YES\n") +
      Filters("Open", "Open files|*.opn|", {}, "Protected=NO\n"));
  WriteStores("");
  Start();
  Handle* texts = Type(u"Texts");
  Handle* txt = Filter(texts, u"Text files", u"txt");
  ASSERT_NE(txt, nullptr);
  EXPECT_EQ(Text(txt, u"protected"), u"1");
  EXPECT_EQ(Text(Filter(Type(u"Open"), u"Open files", u"opn"), u"protected"), u"0");
  // The relation is asked for as "StoreType" here and as "storetype" below; both spellings must
  // reach the same attribute.
  const std::vector<Handle*> owner = ReadHandles(txt, u"StoreType");
  ASSERT_EQ(owner.size(), 1u);
  EXPECT_TRUE(owner.front()->IsEqual(texts));

  // The count column follows CountValues, which answers a reported status as a negative number.
  // That is why the unknown attribute expects the negated error code, while "instance_attributes"
  // is known but holds 0 values.
  struct Case {
    std::u16string_view attribute;
    int32_t writeStatus, count;
  };
  const Case cases[] = {
      {u"extension", DataCache::ErrNotAllowed, 1},
      {u"description", DataCache::ErrNotAllowed, 1},
      {u"storetype", DataCache::ErrNotAllowed, 1},
      {u"protected", DataCache::ErrNotAllowed, 1},
      {u"userdefined", DataCache::ErrNotAllowed, 1},
      {u"instance_attributes", DataCache::ErrNotAllowed, 0},
      {u"no_such_attribute", DataCache::ErrUnknownAttribute, -DataCache::ErrUnknownAttribute},
  };
  const std::string before = ReadBytes(TypesFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.attribute));
    EXPECT_EQ(Write(txt, c.attribute, {u"1"}), c.writeStatus);
    EXPECT_EQ(CountValues(txt, c.attribute), c.count);
    zolhost::Attribute attribute(c.attribute);
    // Unlike SetValues, the three channel calls leave the status as it was preset, even for the
    // attribute the driver does not know.
    EXPECT_EQ(StatusOf([&](int32_t* st) { lib.SetChannelLength(driver, txt, &attribute, 0, st); }),
              kUntouched);
    EXPECT_EQ(
        StatusOf([&](int32_t* st) { lib.InsertInChannel(driver, txt, &attribute, 1, 1, st); }),
        kUntouched);
    EXPECT_EQ(
        StatusOf([&](int32_t* st) { lib.DeleteInChannel(driver, txt, &attribute, 1, 1, st); }),
        kUntouched);
  }
  // Compares the whole file, so a refused write that still rewrote or reformatted anything would
  // be caught.
  EXPECT_EQ(ReadBytes(TypesFile()), before);

  // Its persistent key finds it again within the driver object, whatever its description holds
  // and whatever its store type is called since.
  const std::vector<Handle*> filters = {txt, Filter(texts, u"<d>Marked</d> & </s>", u"mrk")};
  std::vector<std::u16string> keys;
  // The keys have to be taken before the rename below; otherwise the lookup would not show that an
  // old key still works. The second description holds tag-like text because persistent keys are
  // themselves written with tags, as kManagerKey is.
  for (Handle* filter : filters) keys.push_back(Key(filter));
  // Renames the store type without the environment flag, which is needed for creating and deleting
  // store types but not for this.
  ASSERT_EQ(Write(texts, u"name", {u"Prose"}), kUntouched);
  Refresh();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    SCOPED_TRACE(Utf8(keys[i]));
    Handle* found = ByKey(keys[i]);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsEqual(filters[i]));
    EXPECT_TRUE(ReadHandles(found, u"storetype").front()->IsEqual(texts));
  }
}

// Checks where a new pair lands in the text. It joins the last description when that one matches,
// and otherwise becomes a new description at the end.
TEST_F(FileFilters, CreationAddsThePairToTheFilterText) {
  struct Case {
    std::optional<std::string> builtIn, user;
    std::u16string_view description, extension;
    std::optional<std::u16string_view> userDefined;
    std::optional<std::string> builtInAfter, userAfter;
  };
  // With "Text files|*.txt|" a new "log" extends the pattern list to "*.txt; *.log". With "All
  // files" behind it, "Text files" is no longer last, so "Text files|*.log|" is appended instead.
  // A missing closing "|" is added, and "mine" joins "Mine" because case is ignored, with the
  // spelling in the file kept.
  const Case cases[] = {
      {{}, "", u"Comma separated", u"csv", u"1", {}, "Comma separated|*.csv|"},
      {"Text files|*.txt|", {}, u"Text files", u"log", {}, "Text files|*.txt; *.log|", {}},
      {"Text files|*.txt|All files|*.*|",
       {},
       u"Text files",
       u"log",
       u"0",
       "Text files|*.txt|All files|*.*|Text files|*.log|",
       {}},
      {"Text|*.txt", {}, u"Text", u"log", u"yes", "Text|*.txt; *.log|", {}},
      {"Text files|*.txt;*.log|", "Mine|*.min|", u"mine", u"max", u"1", "Text files|*.txt;*.log|",
       "Mine|*.min; *.max|"},
  };
  std::string types;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    types += Filters("T" + std::to_string(i), cases[i].builtIn, cases[i].user);
  WriteTypes(types);
  WriteStores("");
  Start(Settings().Env());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string name = "T" + std::to_string(i);
    SCOPED_TRACE(name + " " + Utf8(c.extension));
    Handle* type = Type(Utf16(name));
    ASSERT_NE(type, nullptr);
    const std::size_t filtersBefore = ReadHandles(type, u"filefilters").size();
    InitialValues values;
    values.Text(u"extension", c.extension)
        .Text(u"description", c.description)
        .Id(u"storetype", type);
    // Leaving the value out is a case of its own: the pair then goes to the built-in text.
    if (c.userDefined) values.Text(u"userdefined", *c.userDefined);
    const auto [status, filter] = Create(kFileFilter, values);
    ASSERT_EQ(status, kUntouched);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(Valid(filter));
    // Only "1" makes a filter user-defined, so "yes" reads back as "0", as does a value that was
    // not given. The description reads as it was passed in, "mine", even where the file keeps
    // "Mine".
    EXPECT_EQ(PairOf(filter), Pair(std::u16string(c.description), std::u16string(c.extension),
                                   c.userDefined == u"1" ? u"1" : u"0"));
    // Both texts are checked for each case, so a pair written to the wrong one is noticed, and so
    // is a key that appears where the file had none.
    EXPECT_EQ(Stored(name, "FileFilter"), c.builtInAfter);
    EXPECT_EQ(Stored(name, "UserFileFilter"), c.userAfter);
    EXPECT_EQ(ReadHandles(type, u"filefilters").size(), filtersBefore + 1);
  }
}

// Each case is a complete request with one flaw. All of them must end with the same status, no
// handle, the same count and an unchanged file.
TEST_F(FileFilters, RefusedCreationLeavesTheFilterText) {
  WriteTypes(Filters("Texts", "Text files|*.txt|") + Filters("Gone", "Gone files|*.gon|"));
  WriteStores("");
  Start(Settings().Env());
  Handle* texts = Type(u"Texts");
  Handle* gone = Type(u"Gone");
  // The handle stays in the fixture's keeping after the deletion, so it can still be passed below
  // as a store type that no longer exists.
  ASSERT_EQ(Delete(gone), kUntouched);
  // ManagerHandle leaves the release to its caller, so the handle is given to the fixture.
  Handle* manager = Keep(ManagerHandle());
  // Taken after "Gone" is deleted, so that the filter which went with it is not part of the number
  // the cases are held against.
  const int32_t filters = Count(kFileFilter);
  struct Case {
    const char* what;
    std::function<void(InitialValues&)> values;
  };
  const Case cases[] = {
      {"an additional initial value",
       [&](InitialValues& v) {
         v.Text(u"extension", u"csv").Text(u"description", u"Comma separated");
         v.Id(u"storetype", texts).Text(u"protected", u"1");
       }},
      {"no store type",
       [&](InitialValues& v) {
         v.Text(u"extension", u"csv").Text(u"description", u"Comma separated");
       }},
      {"a store type that is none",
       [&](InitialValues& v) {
         v.Text(u"extension", u"csv").Text(u"description", u"Comma separated");
         // A valid handle, but of another entity: it must be refused for its kind, not for being
         // dead.
         v.Id(u"storetype", manager);
       }},
      {"the store type as text",
       [&](InitialValues& v) {
         v.Text(u"extension", u"csv").Text(u"description", u"Comma separated");
         v.Text(u"storetype", u"Texts");
       }},
      {"no extension",
       [&](InitialValues& v) {
         v.Text(u"description", u"Comma separated").Id(u"storetype", texts);
       }},
      {"a store type that is gone",
       [&](InitialValues& v) {
         v.Text(u"extension", u"csv").Text(u"description", u"Comma separated");
         v.Id(u"storetype", gone);
       }},
      // Separators inside a field would turn into other pairs when the text is read again.
      {"a description holding the field separator",
       [&](InitialValues& v) {
         // Written out, this would be "Comma|*.txt|*.csv|", which reads as the description "Comma"
         // with the extension "txt", followed by a description "*.csv".
         v.Text(u"extension", u"csv").Text(u"description", u"Comma|*.txt");
         v.Id(u"storetype", texts);
       }},
      {"an extension holding the pattern separator",
       [&](InitialValues& v) {
         // Written out, this would be the pattern list "*.csv;*.txt", which reads as two filters,
         // "csv" and "txt", where one was asked for.
         v.Text(u"extension", u"csv;*.txt").Text(u"description", u"Comma separated");
         v.Id(u"storetype", texts);
       }},
      // The file cannot hold a line break, and an empty extension would be written nowhere.
      {"a description holding a line feed",
       [&](InitialValues& v) {
         v.Text(u"extension", u"csv").Text(u"description", u"Comma\nseparated");
         v.Id(u"storetype", texts);
       }},
      {"a description holding a carriage return",
       [&](InitialValues& v) {
         v.Text(u"extension", u"csv").Text(u"description", u"Comma\rseparated");
         v.Id(u"storetype", texts);
       }},
      {"an extension holding a line break",
       [&](InitialValues& v) {
         v.Text(u"extension", u"c\r\nsv").Text(u"description", u"Comma separated");
         v.Id(u"storetype", texts);
       }},
      {"an empty extension",
       [&](InitialValues& v) {
         v.Text(u"extension", u"").Text(u"description", u"Comma separated");
         v.Id(u"storetype", texts);
       }},
  };
  const std::string before = ReadBytes(TypesFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitialValues values;
    c.values(values);
    const auto [status, filter] = Create(kFileFilter, values);
    EXPECT_EQ(status, DataCache::ErrNotAllowed);
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(Stored("Texts", "FileFilter"), "Text files|*.txt|");
    EXPECT_EQ(Stored("Texts", "UserFileFilter"), std::nullopt);
    EXPECT_EQ(Count(kFileFilter), filters);
  }
  // Reading the file again shows that no refused pair was left behind, in the file or among the
  // instances.
  Refresh();
  EXPECT_EQ(Count(kFileFilter), filters);
  EXPECT_EQ(ReadBytes(TypesFile()), before);

  // A pair that does not reach the file makes no instance.
  MakeReadOnly(TypesFile());
  // Both kinds are tried because they write to different keys: "FileFilter" exists in this
  // section, "UserFileFilter" would have to be added. The request itself is complete, so the
  // read-only file is the only thing that can refuse it.
  for (std::u16string_view userDefined : {u"0", u"1"}) {
    SCOPED_TRACE(Utf8(userDefined));
    InitialValues values;
    values.Text(u"extension", u"csv").Text(u"description", u"Comma separated");
    values.Id(u"storetype", texts).Text(u"userdefined", userDefined);
    const auto [status, filter] = Create(kFileFilter, values);
    EXPECT_EQ(status, DataCache::ErrNotAllowed);
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(Count(kFileFilter), filters);
  }
  EXPECT_EQ(ReadBytes(TypesFile()), before);
}

// The request is one that creation accepts when the flag is set, so the refusal can only come from
// the missing flag.
TEST_F(FileFilters, CreationNeedsTheEnvironmentFlag) {
  WriteTypes(Filters("Texts", "Text files|*.txt|"));
  WriteStores("");
  Start();
  InitialValues values;
  values.Text(u"extension", u"csv").Text(u"description", u"Comma separated");
  values.Id(u"storetype", Type(u"Texts"));
  const std::string before = ReadBytes(TypesFile());
  EXPECT_EQ(Create(kFileFilter, values).first, DataCache::ErrNotAllowed);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
}

// A filter is identified by store type, description and extension. Asking for an existing one as
// user-defined therefore answers the built-in instance and does not add the pair to the user text.
TEST_F(FileFilters, CreatingAnExistingFilterAnswersItAndKeepsTheText) {
  WriteTypes(Filters("Texts", "Text files|*.txt;*.log|"));
  WriteStores("");
  Start(Settings().Env());
  Handle* texts = Type(u"Texts");
  Handle* txt = Filter(texts, u"Text files", u"txt");
  const int32_t filters = Count(kFileFilter);
  const std::string before = ReadBytes(TypesFile());
  for (std::u16string_view userDefined : {u"0", u"1"}) {
    SCOPED_TRACE(Utf8(userDefined));
    InitialValues values;
    values.Text(u"extension", u"txt").Text(u"description", u"Text files").Id(u"storetype", texts);
    values.Text(u"userdefined", userDefined);
    const auto [status, filter] = Create(kFileFilter, values);
    ASSERT_EQ(status, kUntouched);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(Valid(filter));
    // The handle may be a different object, so the instances are compared and not the pointers.
    EXPECT_TRUE(filter->IsEqual(txt));
    EXPECT_EQ(ReadBytes(TypesFile()), before);
    EXPECT_EQ(Count(kFileFilter), filters);
  }
}

// Deletion removes one pattern from the text the filter came from, and clears the store type's
// default when it named that filter.
TEST_F(FileFilters, DeletionRewritesTheTextOfItsKind) {
  struct Case {
    std::optional<std::string> builtIn, user, defaultFilter;
    std::u16string_view description, extension;
    std::optional<std::string> builtInAfter, userAfter, defaultAfter;
  };
  // Removing "txt" from "*.txt; *.log" leaves "*.log" without the blank, and a description that
  // loses its last pattern goes too, as "Mine" does. A default of "*.log" becomes empty when "log"
  // is deleted, while "*.txt" stays. When the only pair goes, the key remains with an empty text,
  // which is why that case expects "" and not a missing value.
  const Case cases[] = {
      {"Text files|*.txt; *.log|", {}, {}, u"Text files", u"txt", "Text files|*.log|", {}, {}},
      {"Text files|*.txt;*.log|All files|*.*|",
       {},
       "*.log",
       u"Text files",
       u"log",
       "Text files|*.txt|All files|*.*|",
       {},
       ""},
      {"Text files|*.txt;*.log|",
       {},
       "*.txt",
       u"Text files",
       u"log",
       "Text files|*.txt|",
       {},
       "*.txt"},
      {"Text files|*.txt|",
       "Mine|*.min|Other|*.oth|",
       {},
       u"Mine",
       u"min",
       "Text files|*.txt|",
       "Other|*.oth|",
       {}},
      {"Text|*.txt", {}, {}, u"Text", u"txt", "", {}, {}},
  };
  std::string types;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    types += Filters("T" + std::to_string(i), c.builtIn, c.user,
                     c.defaultFilter ? "DefaultFileFilter=" + *c.defaultFilter + "\n" : "");
  }
  WriteTypes(types);
  WriteStores("");
  Start();  // deleting a file filter does not need the environment flag
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string name = "T" + std::to_string(i);
    SCOPED_TRACE(name);
    Handle* type = Type(Utf16(name));
    Handle* filter = Filter(type, c.description, c.extension);
    ASSERT_NE(filter, nullptr);
    const int32_t filters = Count(kFileFilter);
    ASSERT_EQ(Delete(filter), kUntouched);
    // The handle is dead and the count lower at once, without a refresh in between.
    EXPECT_FALSE(Valid(filter));
    EXPECT_EQ(Count(kFileFilter), filters - 1);
    EXPECT_EQ(Stored(name, "FileFilter"), c.builtInAfter);
    EXPECT_EQ(Stored(name, "UserFileFilter"), c.userAfter);
    EXPECT_EQ(Stored(name, "DefaultFileFilter"), c.defaultAfter);
  }
}

// The edit drops "txt" from "Text files" and adds it under "Logs". That is a different filter, so
// the old handle must die and not move over to the new pair, while "log" keeps its handle and key
// although its place in the text changed.
TEST_F(FileFilters, RefreshDropsPairsAnExternalEditRemoved) {
  WriteTypes(Filters("Texts", "Text files|*.txt;*.log|"));
  WriteStores("");
  Start();
  Handle* texts = Type(u"Texts");
  Handle* txt = Filter(texts, u"Text files", u"txt");
  Handle* log = Filter(texts, u"Text files", u"log");
  const std::u16string logKey = Key(log);

  WriteTypes(Filters("Texts", "Text files|*.log|Logs|*.txt|"));
  Refresh();
  ExpectEveryHandleOperationReports(txt, DataCache::ErrInvalidInstance);
  EXPECT_TRUE(Valid(log));
  EXPECT_EQ(Key(log), logKey);
  EXPECT_THAT(Pairs(texts),
              ElementsAre(Pair(u"Text files", u"log", u"0"), Pair(u"Logs", u"txt", u"0")));
  EXPECT_EQ(Count(kFileFilter), 2);
}

// Deleting a store type has to end every filter instance it has, including one that its text in
// the file no longer names. Going by the file alone would leave the handle of "b" alive.
TEST_F(FileFilters, AFilterEditedAwayDiesWithItsStoreType) {
  WriteTypes(Filters("Alpha", "A files|*.a;*.b|") + Filters("Beta", "B files|*.b|"));
  WriteStores("");
  Start(Settings().Env());
  Handle* alpha = Type(u"Alpha");
  Handle* a = Filter(alpha, u"A files", u"a");
  Handle* b = Filter(alpha, u"A files", u"b");
  // Looking the filter up before the edit is what makes the driver hold an instance for it; after
  // the edit the file no longer mentions this pair.
  ASSERT_NE(b, nullptr);

  // Another program drops the pair; without a refresh the instance is still there.
  WriteTypes(Filters("Alpha", "A files|*.a|") + Filters("Beta", "B files|*.b|"));
  ASSERT_EQ(Delete(alpha), kUntouched);
  const std::pair<const char*, Handle*> gone[] = {
      {"store type", alpha}, {"listed filter", a}, {"filter edited away", b}};
  for (const auto& [what, handle] : gone) {
    SCOPED_TRACE(what);
    ExpectEveryHandleOperationReports(handle, DataCache::ErrInvalidInstance);
  }
  Refresh();
  // Beta's filter is the one left. It has the same extension as the pair edited away from Alpha,
  // so this also shows that the deletion did not reach across store types.
  EXPECT_EQ(Count(kFileFilter), 1);
  EXPECT_THAT(Types().sections(), ElementsAre("Beta"));
}

// When the file cannot be written, deletion must leave everything as it was: the instance, the
// count, the file and the default filter.
TEST_F(FileFilters, DeletionThatCannotRewriteTheTextKeepsTheFilter) {
  WriteTypes(
      Filters("Texts", "Text files|*.txt;*.log|", "Mine|*.min|", "DefaultFileFilter=*.txt\n"));
  WriteStores("");
  Start();
  Handle* texts = Type(u"Texts");
  // The order is that of the texts: "txt", "log", then the user-defined "min". The check of the
  // default at the end relies on "txt" being first.
  const std::vector<Handle*> filters = ReadHandles(texts, u"filefilters");
  ASSERT_EQ(filters.size(), 3u);
  const int32_t count = Count(kFileFilter);
  MakeReadOnly(TypesFile());
  const std::string before = ReadBytes(TypesFile());
  // The default filter, a built-in one and a user-defined one.
  for (Handle* filter : filters) {
    SCOPED_TRACE(Utf8(Text(filter, u"extension")));
    EXPECT_EQ(Delete(filter), DataCache::ErrNotAllowed);
    EXPECT_TRUE(Valid(filter));
    EXPECT_EQ(ReadBytes(TypesFile()), before);
    EXPECT_EQ(Count(kFileFilter), count);
  }
  // The refused deletion of "txt" must not have cleared the default on its way, so the relation
  // still has to answer that filter.
  const std::vector<Handle*> defaults = ReadHandles(texts, u"defaultfilefilter");
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_TRUE(defaults.front()->IsEqual(filters.front()));
}

// Rewriting a filter text must not bring back a section that another program removed, as that
// would leave a store type holding nothing but filters.
TEST_F(FileFilters, AStoreTypeGoneFromTheFileGetsNoFilterTextBack) {
  WriteTypes(Filters("Alpha", "A files|*.a;*.b|") + Filters("Beta", "B files|*.b|"));
  WriteStores("");
  Start(Settings().Env());
  Handle* alpha = Type(u"Alpha");
  Handle* a = Filter(alpha, u"A files", u"a");
  ASSERT_NE(a, nullptr);

  // Another program removes the store type; until the next refresh its instances stay.
  WriteTypes(Filters("Beta", "B files|*.b|"));
  const std::string before = ReadBytes(TypesFile());
  // This succeeds because there is no text left to rewrite, unlike a text that is there but cannot
  // be written, where deletion is refused and the filter stays.
  EXPECT_EQ(Delete(a), kUntouched);
  EXPECT_FALSE(Valid(a));
  InitialValues values;
  values.Text(u"extension", u"c").Text(u"description", u"C files").Id(u"storetype", alpha);
  // Creation is refused in the same state, since the new pair would have no section to go into.
  // The environment flag is set, so it is not the reason.
  EXPECT_EQ(Create(kFileFilter, values).first, DataCache::ErrNotAllowed);
  EXPECT_EQ(ReadBytes(TypesFile()), before);
  Refresh();
  EXPECT_EQ(Count(kStoreType), 1);
  // Only the refresh ends the store type's own handle; until then the driver goes on with what it
  // last read.
  EXPECT_FALSE(Valid(alpha));
}

// The new store type and its filters have to appear after the same refresh, not the filters one
// refresh later.
TEST_F(FileFilters, OneRefreshListsTheFiltersOfAStoreTypeAddedSince) {
  WriteTypes(Filters("Alpha", "A files|*.a|"));
  WriteStores("");
  Start();
  // Counting here makes the driver list the filters once before the edit, so the refresh has an
  // earlier list to bring up to date.
  ASSERT_EQ(Count(kFileFilter), 1);
  WriteTypes(Filters("Alpha", "A files|*.a|") + Filters("Beta", "B files|*.b|"));
  Refresh();
  EXPECT_EQ(Count(kFileFilter), 2);
  EXPECT_THAT(TextsOf(List(kFileFilter), u"description"),
              testing::UnorderedElementsAre(u"A files", u"B files"));
}

// Asking one store type for its filters first must not make the driver take that partial list for
// the whole. The total has to be 3, one from Alpha and two from Beta, and not just Alpha's 1.
TEST_F(FileFilters, AStoreTypeListingItsOwnLeavesTheOthersListed) {
  WriteTypes(Filters("Alpha", "A files|*.a|") + Filters("Beta", "B files|*.b;*.c|"));
  WriteStores("");
  Start();
  ASSERT_EQ(ReadHandles(Type(u"Alpha"), u"filefilters").size(), 1u);
  EXPECT_EQ(Count(kFileFilter), 3);
  EXPECT_THAT(TextsOf(List(kFileFilter), u"extension"),
              testing::UnorderedElementsAre(u"a", u"b", u"c"));
}

}  // namespace
