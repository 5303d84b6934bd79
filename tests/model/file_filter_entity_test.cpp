// File filters over the filter texts of their store types: listing, creating, deleting.
#include <gmock/gmock.h>

#include "entities_fixture.h"

using DataCache::InstElem;
using orv::plinth::StringBase;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Checks how file filters follow the FileFilter and UserFileFilter texts of a store type's
// section. One description with one extension is one instance, and creating or deleting an
// instance rewrites the text in types.ini. StartWith puts the lines under test into a [Txt]
// section and starts the model; the tests then list the store type's filefilters relation, which
// turns the pairs of its texts into instances, and compare attributes, instances and file
// contents.
class FileFilterTest : public EntityFilesTest {
 protected:
  void StartWith(const std::string& filterLines, bool environment = true) {
    // The lines belong to [Txt] because they follow its header with no other section between.
    Write("types.ini", "[Txt]\ntype=Txt\nPlugIn=t.dll\n" + filterLines);
    Start(environment);
  }
  std::vector<std::u16string> Extensions() {
    std::vector<std::u16string> extensions;
    // The relation is read afresh on each call, so the result shows the pairs as they stand after
    // a change.
    for (InstElem* filter : Related(StoreType(u"Txt"), u"filefilters"))
      extensions.push_back(Text(*filter, u"extension"));
    return extensions;
  }
};

TEST_F(FileFilterTest, PairsOfBothTextsWithTheirAttributes) {
  StartWith("FileFilter=Text files|*.txt;*.log|\nUserFileFilter=Mine|*.my\nProtected=YES\n");
  InstElem& txt = StoreType(u"Txt");
  const auto filters = Related(txt, u"filefilters");
  // Two patterns in FileFilter and one in UserFileFilter give three instances: one per pattern,
  // not one per description.
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(FileFilters().CountInstances(StringBase()), 3);
  const struct {
    std::u16string_view extension, description, userDefined;
  } expected[] = {{u"txt", u"Text files", u"0"},
                  {u"log", u"Text files", u"0"},
                  {u"my", u"Mine", u"1"}};  // the last list has no closing "|"
  for (std::size_t i = 0; i < filters.size(); ++i) {
    // Asked for as "Extension" here and as "extension" elsewhere; attribute names match without
    // regard to case.
    EXPECT_EQ(Text(*filters[i], u"Extension"), expected[i].extension);
    EXPECT_EQ(Text(*filters[i], u"description"), expected[i].description);
    EXPECT_EQ(Text(*filters[i], u"userdefined"), expected[i].userDefined);
    // Protected=YES stands once in the section, yet it shows on each of the filters, those of the
    // user included.
    EXPECT_EQ(Text(*filters[i], u"protected"), u"1");
    EXPECT_THAT(Related(*filters[i], u"storetype"), ElementsAre(&txt));
    // Writing a known attribute is refused as not allowed, while a name the entity does not have
    // gets an error of its own.
    EXPECT_EQ(StatusOf([&] { Set(*filters[i], u"extension", u"x"); }), DataCache::ErrNotAllowed);
    EXPECT_EQ(StatusOf([&] { Set(*filters[i], u"colour", u"x"); }), DataCache::ErrUnknownAttribute);
  }
  // The key names the pair and the store type's persistent key.
  StringBase storeTypeKey, key;
  txt.GetPersistentInstanceKey(storeTypeKey);
  filters[0]->GetPersistentInstanceKey(key);
  EXPECT_EQ(key.toUtf8(), "<file_filter><d>Text files</d><e>txt</e><s>" + storeTypeKey.toUtf8() +
                              "</s></file_filter>");
  EXPECT_EQ(&root().GetInstanceByPersistentKey(key), filters[0]);
}

TEST_F(FileFilterTest, CreateAddsThePairOnceAndGroupsItsDescription) {
  StartWith("FileFilter=Text files|*.txt|\n");
  InstElem& txt = StoreType(u"Txt");
  {
    Values values;
    values.Text(u"extension", u"log").Text(u"description", u"Text files").Id(u"storetype", txt);
    InstElem* created = FileFilters().CreateInstance(values.get());
    // The description exists already, so the pattern joins its list instead of starting a new one,
    // and the list is written again with "; " between patterns: "*.txt" and "log" give "*.txt;
    // *.log".
    EXPECT_THAT(Read("types.ini"), HasSubstr("FileFilter=Text files|*.txt; *.log|\n"));
    EXPECT_TRUE(FileFilters().IsInstanceValid(created));
    EXPECT_EQ(Related(txt, u"filefilters").back(), created);
  }
  {
    Values values;
    values.Text(u"extension", u"csv")
        .Text(u"description", u"Comma separated")
        .Id(u"storetype", txt)
        .Text(u"userdefined", u"1");
    FileFilters().CreateInstance(values.get());
    // A userdefined value of 1 sends the pair to UserFileFilter, a key the section did not have
    // until now.
    EXPECT_THAT(Read("types.ini"), HasSubstr("UserFileFilter=Comma separated|*.csv|\n"));
  }
  // A pair that exists already is answered with its instance; the text stays as it is.
  const std::string before = Read("types.ini");
  const InstElem* existing = Related(txt, u"filefilters").front();
  Values again;
  again.Text(u"extension", u"txt").Text(u"description", u"Text files").Id(u"storetype", txt);
  InstElem* answered = FileFilters().CreateInstance(again.get());
  EXPECT_EQ(answered, existing);
  EXPECT_TRUE(FileFilters().IsInstanceValid(answered));
  EXPECT_EQ(Read("types.ini"), before);
}

TEST_F(FileFilterTest, AnExistingPairNoListingHasMetYetIsFoundToo) {
  Write("types.ini",
        "[Txt]\ntype=Txt\nPlugIn=t.dll\nFileFilter=Text files|*.txt|\n"
        "[Log]\ntype=Log\nPlugIn=l.dll\nFileFilter=Logs|*.log|\n");
  Start();
  Related(StoreType(u"Txt"), u"filefilters");  // only Txt's pairs are instances so far
  const std::string before = Read("types.ini");
  Values values;
  values.Text(u"extension", u"log")
      .Text(u"description", u"Logs")
      .Id(u"storetype", StoreType(u"Log"));
  // No instance stands for Logs with log yet, so a search among the instances alone would miss the
  // pair and add it to the text a second time.
  InstElem* answered = FileFilters().CreateInstance(values.get());
  EXPECT_EQ(Read("types.ini"), before);
  // The later listing reuses the answered instance instead of making a second one for the same
  // pair.
  EXPECT_THAT(Related(StoreType(u"Log"), u"filefilters"), ElementsAre(answered));
}

TEST_F(FileFilterTest, RefusedCreationsLeaveTheTextExactlyAsItWas) {
  // There is no closing "|" and no space after ";", so even a rewrite that changes no pair would
  // show: it would give "*.txt; *.log|".
  const std::string lines = "FileFilter=Text files|*.txt;*.log\n";
  StartWith(lines);
  InstElem& txt = StoreType(u"Txt");
  const std::string before = Read("types.ini");
  // Counted before the attempts, so an instance left behind by a refused creation would show as
  // well.
  const int32_t filters = FileFilters().CountInstances(StringBase());
  // A bar would split the text at the wrong place when it is read again, and a dot would change
  // the extension: "*.tar.gz" reads back as "gz".
  const struct {
    std::u16string_view extension, description, extra;
    const char* why;
  } cases[] = {
      {u"csv", u"Comma", u"protected", "a further initial value"},
      {u"c|sv", u"Comma", u"", "a bar in the extension"},
      {u"tar.gz", u"Archives", u"", "a dot in the extension"},
      {u"csv", u"Com|ma", u"", "a bar in the description"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Values values;
    values.Text(u"extension", c.extension)
        .Text(u"description", c.description)
        .Id(u"storetype", txt);
    if (!c.extra.empty()) values.Text(c.extra, u"1");
    EXPECT_EQ(StatusOf([&] { FileFilters().CreateInstance(values.get()); }),
              DataCache::ErrNotAllowed);
    EXPECT_EQ(Read("types.ini"), before);
    EXPECT_EQ(FileFilters().CountInstances(StringBase()), filters);
  }
  // Neither without the environment flag nor for a handle that is no store type.
  root().SetEnvironmentEnabled(false);
  Values values;
  values.Text(u"extension", u"csv").Text(u"description", u"Comma").Id(u"storetype", txt);
  EXPECT_EQ(StatusOf([&] { FileFilters().CreateInstance(values.get()); }),
            DataCache::ErrNotAllowed);
  root().SetEnvironmentEnabled(true);
  // This handle is live but names a file filter, so it is the kind of instance that is refused
  // here.
  Values wrong;
  wrong.Text(u"extension", u"csv")
      .Text(u"description", u"Comma")
      .Id(u"storetype", *Related(txt, u"filefilters").front());
  EXPECT_EQ(StatusOf([&] { FileFilters().CreateInstance(wrong.get()); }), DataCache::ErrNotAllowed);
  EXPECT_EQ(Read("types.ini"), before);
}

TEST_F(FileFilterTest, DeleteRewritesTheTextAndClearsTheDefault) {
  StartWith("FileFilter=Text files|*.txt; *.log|\nDefaultFileFilter=*.txt\n", false);
  InstElem* txt = Related(StoreType(u"Txt"), u"filefilters").front();
  // Deleting needs no environment flag.
  FileFilters().DeleteInstance(txt);
  EXPECT_THAT(Read("types.ini"), HasSubstr("FileFilter=Text files|*.log|\n"));
  // The default was "*.txt", the pattern just deleted, so its value is emptied while the key stays
  // in the section.
  EXPECT_THAT(Read("types.ini"), HasSubstr("DefaultFileFilter=\n"));
  EXPECT_THAT(Extensions(), ElementsAre(u"log"));
  // The pointer names no instance any more, and a second deletion is refused instead of touching
  // the text again.
  EXPECT_EQ(StatusOf([&] { FileFilters().DeleteInstance(txt); }), DataCache::ErrInvalidInstance);
}

TEST_F(FileFilterTest, RefreshDropsPairsAnotherProcessRemoved) {
  StartWith("FileFilter=Text files|*.txt;*.log|\n");
  // Listing first makes both pairs instances, so that the refresh has something to drop and
  // something to keep.
  const auto filters = Related(StoreType(u"Txt"), u"filefilters");
  // Replaces the file without the model's knowledge: txt goes, log stays and new is added.
  Write("types.ini", "[Txt]\ntype=Txt\nPlugIn=t.dll\nFileFilter=Text files|*.log|New|*.new|\n");
  root().Refresh();
  EXPECT_FALSE(FileFilters().IsInstanceValid(filters[0]));
  EXPECT_TRUE(FileFilters().IsInstanceValid(filters[1]));
  // The kept log and the newly read new make two.
  EXPECT_EQ(FileFilters().CountInstances(StringBase()), 2);
}

}  // namespace
