// The store-type entity over INI files: population, refresh reconciliation, creation and the
// attributes as the files hold them.
#include <gmock/gmock.h>

#include "entities_fixture.h"

using DataCache::AttrValuesDa;
using DataCache::InstElem;
using orv::plinth::StringBase;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Alpha brings one file filter, Beta two (*.bet and *.bt from a single entry) and Gamma none, so
// the three store types give 1 + 2 + 0 = 3 file filters. The counts in the tests below rest on
// this, so a section or pattern added here changes them.
constexpr char kTypes[] =
    "[Alpha]\ntype=Alpha\nPlugIn=a.dll\nFileFilter=Alpha files|*.alp|\n"
    "[Beta]\ntype=Beta\nPlugIn=b.dll\nFileFilter=Beta files|*.bet;*.bt|\n"
    "[Gamma]\ntype=Gamma\nPlugIn=g.dll\n";

class StoreTypeTest : public EntityFilesTest {
 protected:
  // Returned by value, so a test can still compare the key after a refresh has removed the
  // instance it was read from.
  StringBase KeyOf(InstElem& instance) {
    StringBase key;
    instance.GetPersistentInstanceKey(key);
    return key;
  }
};

// Takes the same instances through three kinds of refresh: with an unchanged file, after a rename
// through the driver, and after an outside rewrite. The steps build on each other, since the last
// one relies on the section being called Alpha2 by then.
TEST_F(StoreTypeTest, RefreshKeepsKeysAndFollowsTheFile) {
  Write("types.ini", kTypes);
  Write("stores.ini", "[M1]\nType=Beta\nName=M1\nParams=p\n");
  Start();
  // These references are bound to the instances themselves. After the last refresh beta and gamma
  // no longer stand for listed instances, so from there on just their addresses are used.
  InstElem& alpha = StoreType(u"Alpha");
  InstElem& beta = StoreType(u"Beta");
  InstElem& gamma = StoreType(u"Gamma");
  const StringBase alphaKey = KeyOf(alpha), betaKey = KeyOf(beta), gammaKey = KeyOf(gamma);
  EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 3);
  EXPECT_EQ(FileFilters().CountInstances(StringBase()), 3);

  // The second refresh works on what the first one left behind, so a reconciliation that comes out
  // right just once is noticed.
  root().Refresh();
  root().Refresh();
  EXPECT_EQ(KeyOf(StoreType(u"Alpha")).view(), alphaKey.view());
  EXPECT_EQ(KeyOf(StoreType(u"Beta")).view(), betaKey.view());
  // Comparing addresses asks for more than an equal key: the object itself has to survive, because
  // callers hold references to it across a refresh.
  EXPECT_EQ(&StoreType(u"Gamma"), &gamma);

  // "name" written through the driver keeps the key; across a refresh too.
  Set(alpha, u"name", u"Alpha2");
  EXPECT_EQ(KeyOf(alpha).view(), alphaKey.view());
  root().Refresh();
  // The refresh has to match the renamed section to the instance that was renamed in memory.
  // Building a second instance would give Alpha2 another address and another key.
  EXPECT_EQ(&StoreType(u"Alpha2"), &alpha);
  EXPECT_EQ(KeyOf(alpha).view(), alphaKey.view());

  // Another process drops Beta, renames Gamma and adds Delta.
  const std::string stores = Read("stores.ini");
  // The number of store types stays at three (Alpha2, Gamma2, Delta), so the count alone would not
  // show the change and the checks below look at individual instances. One file filter is left,
  // the *.alp of Alpha2.
  Write("types.ini",
        "[Alpha2]\ntype=Alpha2\nPlugIn=a.dll\nFileFilter=Alpha files|*.alp|\n"
        "[Gamma2]\ntype=Gamma2\nPlugIn=g.dll\n[Delta]\ntype=Delta\nPlugIn=d.dll\n");
  root().Refresh();
  EXPECT_FALSE(StoreTypes().IsInstanceValid(&beta));
  // A rename made in the file looks like a removal plus an addition. Gamma therefore goes, and
  // Gamma2 arrives as a new instance with a key of its own.
  EXPECT_FALSE(StoreTypes().IsInstanceValid(&gamma));
  EXPECT_TRUE(StoreTypes().IsInstanceValid(&alpha));
  EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 3);
  EXPECT_NE(KeyOf(StoreType(u"Gamma2")).view(), gammaKey.view());
  EXPECT_EQ(StatusOf([&] { root().GetInstanceByPersistentKey(betaKey); }),
            DataCache::ErrInvalidInstance);
  // Beta's file filters left with it; its store definition stays in the stores file.
  EXPECT_EQ(FileFilters().CountInstances(StringBase()), 1);
  // M1 still names Beta as its type. Refreshing the store types must not edit or drop it, hence
  // the comparison with the whole text read before.
  EXPECT_EQ(Read("stores.ini"), stores);
  EXPECT_EQ(Stores().CountInstances(StringBase()), 1);
}

// The source manager of another process's moment: right after listing the store types, the
// section of `victim` is deleted, as another process may do between a listing and its records.
class VanishingAfterListing final : public PlgCfg::iSourceManager {
 public:
  VanishingAfterListing(PlgCfg::iSourceManager& inner, std::u16string_view victim)
      : inner_(inner), victim_(victim) {
    // The wrapper holds a reference of its own, because it is about to replace the inner manager
    // in the root and must not depend on the root keeping that one alive.
    inner_.AddRef();
  }
  // The names are fetched before the deletion, so the victim is still in the returned list while
  // its section is already gone from the file. This happens on each listing: if a test writes the
  // section back, the next listing returns and deletes it again.
  std::vector<StringBase> GetStoreTypeNames() override {
    std::vector<StringBase> names = inner_.GetStoreTypeNames();
    inner_.DeleteStoreType(victim_);
    return names;
  }
  std::vector<StringBase> GetSourceNames(const StringBase& type) override {
    return inner_.GetSourceNames(type);
  }
  std::vector<StringBase> GetGuiComponentFiles() override { return inner_.GetGuiComponentFiles(); }
  PlgCfg::iSourceType* OpenStoreType(const StringBase& name) override {
    return inner_.OpenStoreType(name);
  }
  PlgCfg::iSource* OpenSource(const StringBase& name) override { return inner_.OpenSource(name); }
  PlgCfg::CreateSourceResult CreateSource(const StringBase& name, const StringBase& type,
                                          const StringBase& params) override {
    return inner_.CreateSource(name, type, params);
  }
  PlgCfg::CreateStoreTypeResult CreateStoreType(const StringBase& name, const StringBase& plugIn,
                                                const StringBase& cfg) override {
    return inner_.CreateStoreType(name, plugIn, cfg);
  }
  bool DeleteSource(const StringBase& name) override { return inner_.DeleteSource(name); }
  bool DeleteStoreType(const StringBase& name) override { return inner_.DeleteStoreType(name); }
  void SetStorageKind(uint32_t which, uint32_t kind) override {
    inner_.SetStorageKind(which, kind);
  }
  bool SetSetting(uint32_t index, const StringBase& value) override {
    return inner_.SetSetting(index, value);
  }
  bool GetSetting(uint32_t index, StringBase& value) override {
    return inner_.GetSetting(index, value);
  }
  StringBase GetBinPath() override { return inner_.GetBinPath(); }
  uint32_t AddRef() override { return ++count_; }
  // The last release gives back the reference taken in the constructor and then destroys the
  // wrapper. The inner manager has to be released first, since inner_ is a member of the object
  // being deleted.
  uint32_t Release() override {
    if (--count_ != 0) return count_;
    inner_.Release();
    delete this;
    return 0;
  }

 private:
  // Private, so that the wrapper cannot be put on the stack or deleted from outside; its life ends
  // through Release.
  ~VanishingAfterListing() = default;
  PlgCfg::iSourceManager& inner_;
  StringBase victim_;
  // Starts at one for the reference that the creator holds from new.
  uint32_t count_ = 1;
};

TEST_F(StoreTypeTest, ASectionRemovedBetweenListingAndOpeningIsLeftOut) {
  Write("types.ini", kTypes);
  Start();
  // The wrapper is built around the manager in use before SetSourceManager puts it in place. This
  // has to come before the first access to the store types, or Beta would have been read while its
  // section was still there.
  root().SetSourceManager(new VanishingAfterListing(root().GetSourceManager(), u"Beta"));
  // The first population and a refresh that meets a new name both go on without Beta.
  EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 2);
  EXPECT_EQ(StoreTypes().StoreTypeNamed(StringBase(u"Beta")), nullptr);
  // The whole text is written again, so Beta is back in the file and disappears a second time
  // during the refresh. Alpha, Gamma and Delta remain, which makes three.
  Write("types.ini", std::string(kTypes) + "[Delta]\ntype=Delta\nPlugIn=d.dll\n");
  root().Refresh();
  EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 3);
  EXPECT_NE(StoreTypes().StoreTypeNamed(StringBase(u"Delta")), nullptr);
  EXPECT_EQ(StoreTypes().StoreTypeNamed(StringBase(u"Beta")), nullptr);
}

// Covers the link between two entities when just one of them is refreshed, where the file filters
// get no refresh of their own to clean up after the store type.
TEST_F(StoreTypeTest, FileFiltersOfAStoreTypeThatARefreshRemovesGoWithIt) {
  Write("types.ini", kTypes);
  Start();
  InstElem& beta = StoreType(u"Beta");
  const auto filters = Related(beta, u"filefilters");
  // Beta's single entry holds two patterns, and each becomes a file filter. The check is fatal
  // because the loop at the end would prove nothing over an empty list.
  ASSERT_EQ(filters.size(), 2u);
  Write("types.ini", "[Alpha]\ntype=Alpha\nPlugIn=a.dll\n");
  // Only the store types refresh (as when a store definition resolves its store type): the file
  // filters must not be left pointing at the store type that went.
  StoreTypes().Populate();
  // The pointers may refer to instances that are gone, so they are handed over for the validity
  // check and not read here.
  for (InstElem* filter : filters) EXPECT_FALSE(FileFilters().IsInstanceValid(filter));
}

// A creation either leaves a complete section and a listed instance behind, or the file and the
// list stay as they were. Both halves are checked against the same file.
TEST_F(StoreTypeTest, CreateWritesTheSectionOrNothing) {
  Write("types.ini", kTypes);
  Start();
  {
    Values values;
    values.Text(u"name", u"Fresh").Text(u"filepath", u"fresh.dll").Text(u"alias", u"Fresh one");
    InstElem* created = StoreTypes().CreateInstance(values.get());
    // Looking the new store type up by name has to give the very instance that CreateInstance
    // returned, not a second one read from the file.
    EXPECT_EQ(&StoreType(u"Fresh"), created);
    EXPECT_EQ(Text(*created, u"alias"), u"Fresh one");
    EXPECT_THAT(Read("types.ini"), HasSubstr("[Fresh]"));
    // The store types listed before are there beside the new one.
    EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 4);
  }
  // Taken after Fresh was added, so the refusals below are measured against a file of four
  // sections.
  const std::string before = Read("types.ini");
  // The row "alpha" differs from the existing Alpha in case alone and is still refused as a
  // duplicate, so names are compared without regard to case. The row "a.b" shows that a dot is not
  // accepted in a name.
  const struct {
    std::u16string_view name;
    const char* why;
  } refused[] = {
      {u"", "empty"}, {u"   ", "blanks only"}, {u"alpha", "exists"}, {u"a.b", "invalid"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.why);
    Values values;
    values.Text(u"name", c.name).Text(u"filepath", u"x.dll");
    EXPECT_EQ(StatusOf([&] { StoreTypes().CreateInstance(values.get()); }),
              DataCache::ErrNotAllowed);
    EXPECT_EQ(Read("types.ini"), before);
  }
  // An initial value that cannot be applied takes the new section away again.
  Values unknown;
  // The name and file path are acceptable and colour is the one attribute that does not exist.
  // Creation reports ErrNotAllowed for it, whereas writing colour to an existing instance gives
  // ErrUnknownAttribute.
  unknown.Text(u"name", u"Other").Text(u"filepath", u"o.dll").Text(u"colour", u"red");
  EXPECT_EQ(StatusOf([&] { StoreTypes().CreateInstance(unknown.get()); }),
            DataCache::ErrNotAllowed);
  EXPECT_THAT(Read("types.ini"), Not(HasSubstr("[Other]")));
  EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 4);
}

// Start(false) leaves out the flag that permits changes to the set of store types. Both calls
// carry arguments that would otherwise do, so the refusal can be put down to the flag.
TEST_F(StoreTypeTest, WithoutTheEnvironmentFlagNothingIsCreatedOrDeleted) {
  Write("types.ini", kTypes);
  Start(false);
  Values values;
  values.Text(u"name", u"Fresh").Text(u"filepath", u"fresh.dll");
  EXPECT_EQ(StatusOf([&] { StoreTypes().CreateInstance(values.get()); }), DataCache::ErrNotAllowed);
  EXPECT_EQ(StatusOf([&] { StoreTypes().DeleteInstance(&StoreType(u"Alpha")); }),
            DataCache::ErrNotAllowed);
  EXPECT_EQ(Read("types.ini"), kTypes);
  EXPECT_EQ(StoreTypes().CountInstances(StringBase()), 3);
}

TEST_F(StoreTypeTest, TextAttributesGoToTheFileAtOnce) {
  Write("types.ini", "[Alpha]\ntype=Alpha\nPlugIn=a.dll\n");
  Start();
  InstElem& alpha = StoreType(u"Alpha");
  const std::u16string plugIn = orv::plinth::Utf8ToUtf16(Path("plug.dll"));
  // What is written, what reads back and what the file holds can all differ. exportsupported is
  // stored inverted as ReadOnly, so "0" becomes YES; caching takes "yes" as off and "1" as on; a
  // model text such as "dynamic" turns into "undefined". The rows run in order on one instance, so
  // a later row for the same attribute replaces the earlier value.
  const struct {
    std::u16string_view attribute, written, read;
    std::string line;  // the line the file holds afterwards
  } cases[] = {
      {u"alias", u"First alias", u"First alias", "alias=First alias"},
      {u"Description", u"What it does", u"What it does", "Description=What it does"},
      {u"version", u"2.1", u"2.1", "version=2.1"},
      {u"exportsupported", u"0", u"0", "ReadOnly=YES"},
      {u"exportsupported", u"anything", u"1", "ReadOnly=NO"},
      {u"filepath", plugIn, plugIn, "PlugIn=" + Path("plug.dll")},
      {u"helpfile", u"help.chm", u"help.chm", "HelpFile=help.chm"},
      {u"helpid", u"12x", u"12x", "HelpId=12x"},
      {u"defaultconfiguration", u"a.stp", u"a.stp", "DefaultCfg=a.stp"},
      {u"caching", u"yes", u"0", "Caching=NO"},
      {u"caching", u"1", u"1", "Caching=YES"},
      {u"filtercasesensitive", u"0", u"0", "DefaultFilterCase=CASEINSENSITIVE"},
      {u"guiprogid", u"Prog.Id", u"Prog.Id", "ProgId=Prog.Id"},
      {u"guiclsid", u"{00000000-0000-0000-0000-000000000001}",
       u"{00000000-0000-0000-0000-000000000001}", "clsid={00000000-0000-0000-0000-000000000001}"},
      {u"system", u"1", u"1", "System=YES"},
      {u"model", u"dynamic", u"undefined", "ModelType=undefined"},
      {u"model", u"PQM_1_0", u"PQM_1_0", "ModelType=PQM_1_0"},
      {u"iconfile", u"none.ico", u"none.ico", "Icon=none.ico"},
      {u"protected", u"1", u"1", "Protected=YES"},
      {u"editmode", u"1", u"1", "EditMode=YES"},
      {u"easypluginparam", u"<x/>", u"<x/>", "EasyPluginParam=<x/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringBase(c.attribute).toUtf8() + " " + c.line);
    Set(alpha, c.attribute, c.written);
    // The line end is part of the search, so a longer value does not pass: "version=2.1" followed
    // by a line break is not found in "version=2.10".
    EXPECT_THAT(Read("types.ini"), HasSubstr(c.line + "\n"));
    EXPECT_EQ(Text(alpha, c.attribute), c.read);
  }
  // Read-only and refused attributes.
  EXPECT_EQ(Text(alpha, u"importsupported"), u"1");
  // The attribute does not give the section's type entry, which is Alpha here.
  EXPECT_EQ(Text(alpha, u"type"), u"C++");
  EXPECT_EQ(Text(alpha, u"scriptfile"), u"");
  // The status depends on the attribute: icon exists but cannot be set in this way,
  // instance_attributes is closed to writing, and scriptfile is reported as unknown on writing and
  // counting although reading it gives an empty text.
  const struct {
    std::u16string_view attribute;
    DataCache::cErrCodeDa status;
  } refused[] = {{u"icon", DataCache::ErrInvalidState},
                 {u"scriptfile", DataCache::ErrUnknownAttribute},
                 {u"instance_attributes", DataCache::ErrNotAllowed},
                 {u"colour", DataCache::ErrUnknownAttribute}};
  for (const auto& r : refused) {
    EXPECT_EQ(StatusOf([&] { Set(alpha, r.attribute, u"1"); }), r.status);
  }
  zolhost::Attribute script(u"scriptfile"), icon(u"icon"), attributes(u"instance_attributes");
  EXPECT_EQ(StatusOf([&] { alpha.CountValues(&script); }), DataCache::ErrUnknownAttribute);
  EXPECT_EQ(alpha.CountValues(&icon), 0);
  EXPECT_EQ(alpha.CountValues(&attributes), 0);

  // "protected" written with no value clears the flag.
  zolhost::Attribute protectedAttribute(u"protected");
  // A window that starts at 1 and holds no values. The table above left Protected=YES, so the NO
  // found afterwards must come from this write.
  zolhost::Request empty(&protectedAttribute, 1, 0);
  alpha.SetValues(AttrValuesDa::FromHost(*empty.get()));
  EXPECT_THAT(Read("types.ini"), HasSubstr("Protected=NO\n"));

  zolhost::Attribute refCount(u"refcount");
  zolhost::Request count(&refCount);
  const int32_t seven = 7;
  // The number travels as DT_LONG instead of text, and has to come back as a number through a
  // fresh request.
  count.SetPlain(DataCache::DT_LONG, &seven, 1);
  alpha.SetValues(AttrValuesDa::FromHost(*count.get()));
  EXPECT_THAT(Read("types.ini"), HasSubstr("RefCount=7\n"));
  zolhost::Request readBack(&refCount);
  alpha.GetValues(AttrValuesDa::FromHost(*readBack.get()));
  int32_t read = 0;
  ASSERT_TRUE(readBack.first(read));
  EXPECT_EQ(read, 7);
}

// The FileFilter entry is a row of label and pattern pairs. It yields *.txt, *.log and *.* in that
// order, and DefaultFileFilter=*.log therefore points at the second filter, filters[1].
TEST_F(StoreTypeTest, ManagerRelationAndDefaultFileFilterChannel) {
  Write("types.ini",
        "[Alpha]\ntype=Alpha\nPlugIn=a.dll\nFileFilter=Text files|*.txt;*.log|All files|*.*|\n"
        "DefaultFileFilter=*.log\n");
  Start();
  InstElem& alpha = StoreType(u"Alpha");
  const auto managers = Related(alpha, u"manager");
  const auto managerInstances =
      root().LookupEntity(u"data_store_manager").GetInstances(StringBase());
  EXPECT_THAT(managers, ElementsAre(managerInstances[0]));

  const auto filters = Related(alpha, u"filefilters");
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(Text(*filters[2], u"extension"), u"*");
  EXPECT_THAT(Related(alpha, u"defaultfilefilter"), ElementsAre(filters[1]));

  // Writing the default file filter from an instance; two instances are out of range.
  {
    zolhost::Attribute attribute(u"defaultfilefilter");
    zolhost::Request request(&attribute);
    auto* handle = DataCache::ToIPluginInstanceImp::Create(*filters[0]);
    auto* other = DataCache::ToIPluginInstanceImp::Create(*filters[2]);
    request.SetHandles({handle});
    alpha.SetValues(AttrValuesDa::FromHost(*request.get()));
    EXPECT_THAT(Read("types.ini"), HasSubstr("DefaultFileFilter=*.txt\n"));
    request.SetHandles({handle, other});
    EXPECT_EQ(StatusOf([&] { alpha.SetValues(AttrValuesDa::FromHost(*request.get())); }),
              DataCache::ErrOutOfRange);
    // A handle to a store type instead of a file filter: the handle itself is good, but no file
    // filter matches it, so the status is ErrNotFound.
    auto* notAFilter = DataCache::ToIPluginInstanceImp::Create(alpha);
    request.SetHandles({notAFilter});
    EXPECT_EQ(StatusOf([&] { alpha.SetValues(AttrValuesDa::FromHost(*request.get())); }),
              DataCache::ErrNotFound);
    // The request lets go of the handles before the loop releases them, so it is not left pointing
    // at released ones.
    request.Clear();
    for (auto* h : {handle, other, notAFilter}) h->Release();
  }

  zolhost::Attribute defaultFilter(u"defaultfilefilter");
  uint32_t one = 1, zero = 0, two = 2;
  // The channel already has one value, so asking for a length of one is accepted and leaves the
  // entry alone.
  alpha.SetChannelLength(&defaultFilter, &one);
  EXPECT_THAT(Read("types.ini"), HasSubstr("DefaultFileFilter=*.txt\n"));
  // Positions count from 1 and the channel holds a single value, so 2 is past its end. Deleting at
  // 1 below works and leaves the key in the file with an empty value.
  EXPECT_EQ(StatusOf([&] { alpha.DeleteInChannel(&defaultFilter, &two, &one); }),
            DataCache::ErrOutOfRange);
  alpha.DeleteInChannel(&defaultFilter, &one, &one);
  EXPECT_THAT(Read("types.ini"), HasSubstr("DefaultFileFilter=\n"));
  EXPECT_TRUE(Related(alpha, u"defaultfilefilter").empty());
  // Cutting an already empty channel to zero is accepted as well.
  alpha.SetChannelLength(&defaultFilter, &zero);
  EXPECT_EQ(alpha.CountValues(&defaultFilter), 0);
}

}  // namespace
