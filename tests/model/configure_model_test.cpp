// Configuring a model root from the initialisation parameters, seen through a source manager that
// records every call.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "model/configure_model.h"
#include "model_fixture.h"

using orv::plinth::StringBase;
using testing::ElementsAre;

namespace {

// Records "kind <which> <kind>" and "set <index> <value>" calls; every other operation answers
// nothing. Destroys itself at count 0 and tells the test so.
class RecordingManager final : public PlgCfg::iSourceManager {
 public:
  // Static, because the root owns the manager and may destroy it before the test looks. Create
  // clears the list, so it holds the calls of the latest manager alone.
  static inline std::vector<std::string> calls;
  static inline bool destroyed = false;
  // Not reset when the manager goes, so compare it only while the root that holds the manager is
  // alive.
  static inline PlgCfg::iSourceManager* last = nullptr;

  // Has the signature ConfigureModel expects of a factory. The new manager carries one reference,
  // which passes to the root; the root's release of it is what sets "destroyed".
  static PlgCfg::iSourceManager* Create(zol::platform::Env&) {
    calls.clear();
    destroyed = false;
    last = new RecordingManager;
    return last;
  }

  std::vector<StringBase> GetStoreTypeNames() override { return {}; }
  std::vector<StringBase> GetSourceNames(const StringBase&) override { return {}; }
  std::vector<StringBase> GetGuiComponentFiles() override { return {}; }
  PlgCfg::iSourceType* OpenStoreType(const StringBase&) override { return nullptr; }
  PlgCfg::iSource* OpenSource(const StringBase&) override { return nullptr; }
  PlgCfg::CreateSourceResult CreateSource(const StringBase&, const StringBase&,
                                          const StringBase&) override {
    return PlgCfg::SourceRefused;
  }
  PlgCfg::CreateStoreTypeResult CreateStoreType(const StringBase&, const StringBase&,
                                                const StringBase&) override {
    return PlgCfg::StoreTypeRefused;
  }
  bool DeleteSource(const StringBase&) override { return false; }
  bool DeleteStoreType(const StringBase&) override { return false; }
  void SetStorageKind(uint32_t which, uint32_t kind) override {
    calls.push_back("kind " + std::to_string(which) + " " + std::to_string(kind));
  }
  // An empty value is recorded with the blank before it still there, as in "set 8 ", so a setting
  // made with empty text can be told from one never made.
  bool SetSetting(uint32_t index, const StringBase& value) override {
    calls.push_back("set " + std::to_string(index) + " " + value.toUtf8());
    return true;
  }
  bool GetSetting(uint32_t, StringBase&) override { return false; }
  StringBase GetBinPath() override { return {}; }
  uint32_t AddRef() override { return ++count_; }
  // The count is a member and is gone after "delete this", hence the literal 0 at the end.
  uint32_t Release() override {
    if (--count_ != 0) return count_;
    destroyed = true;
    delete this;
    return 0;
  }

 private:
  // Private, so that a manager can end only through Release and never on the stack or by a delete
  // in a test.
  ~RecordingManager() = default;
  // Starts at 1 for whoever called Create; no AddRef is needed to keep the new object.
  uint32_t count_ = 1;
};

PlgCfg::iSourceManager* NoManager(zol::platform::Env&) { return nullptr; }

class ConfigureModelTest : public ModelTest {};

// The parameters are deliberately out of order: the sequence of calls must come from
// ConfigureModel, not from the text. The blanks around "/s.ini" are trimmed, giving "set 0
// /s.ini", and the version parts 7, 2 and 3 arrive last as settings 5, 6 and 7.
TEST_F(ConfigureModelTest, SettingsGoToTheManagerInTheirOrder) {
  ModelRoot root{QuietEnv()};
  DataCache::ConfigureModel(
      root,
      u"<update>3</update><stores> /s.ini </stores><minor>2</minor><major>7</major>"
      u"<binpath>/bin</binpath><additional_store_types>/a.ini</additional_store_types>"
      u"<store_types>/t.ini</store_types>",
      &RecordingManager::Create);
  EXPECT_THAT(RecordingManager::calls,
              ElementsAre("kind 1 0", "kind 0 0", "set 1 /t.ini", "set 8 /a.ini", "set 0 /s.ini",
                          "set 3 /bin", "set 5 7", "set 6 2", "set 7 3"));
  EXPECT_EQ(&root.GetSourceManager(), RecordingManager::last);
}

// ElementsAre compares the whole list, so it also proves what is missing: settings 8 and 3 are
// made with empty text, while 5, 6 and 7 are not made at all.
TEST_F(ConfigureModelTest, AbsentOptionalFilesAreEmptyAndAbsentVersionsUntouched) {
  ModelRoot root{QuietEnv()};
  DataCache::ConfigureModel(root, u"<store_types>t</store_types><stores>s</stores>",
                            &RecordingManager::Create);
  EXPECT_THAT(RecordingManager::calls,
              ElementsAre("kind 1 0", "kind 0 0", "set 1 t", "set 8 ", "set 0 s", "set 3 "));
  EXPECT_FALSE(root.IsEnvironmentEnabled());
}

// Both "stores" and "store_types" are required. The last case has both, but "<Stores>" does not
// count as "<stores>": tag names are case-sensitive.
TEST_F(ConfigureModelTest, MissingFilesAreNoConfigurationButTheManagerStays) {
  for (std::u16string_view parameters : {u"<store_types>t</store_types>", u"<stores>s</stores>",
                                         u"", u"<Stores>s</Stores><store_types>t</store_types>"}) {
    SCOPED_TRACE(StringBase(parameters).toUtf8());
    ModelRoot root{QuietEnv()};
    EXPECT_EQ(
        StatusOf([&] { DataCache::ConfigureModel(root, parameters, &RecordingManager::Create); }),
        DataCache::ErrNoConfiguration);
    // Not even the two "kind" calls may happen, so the check for the required files comes before
    // the manager is touched.
    EXPECT_TRUE(RecordingManager::calls.empty());
    EXPECT_EQ(StatusOf([&] { root.GetSourceManager(); }), DataCache::Ok);
  }
  // Read after the loop, when the last root is gone. Create resets the flag on each pass, so this
  // speaks of the last manager.
  EXPECT_TRUE(RecordingManager::destroyed) << "the root releases its manager";
}

// The parameters are complete here, so the status can come only from the factory's null result.
// The root is then left without a manager, and asking for it fails the same way.
TEST_F(ConfigureModelTest, NoManagerIsNoConfiguration) {
  ModelRoot root{QuietEnv()};
  EXPECT_EQ(StatusOf([&] {
              DataCache::ConfigureModel(root, u"<store_types>t</store_types><stores>s</stores>",
                                        &NoManager);
            }),
            DataCache::ErrNoConfiguration);
  EXPECT_EQ(StatusOf([&] { root.GetSourceManager(); }), DataCache::ErrNoConfiguration);
}

// The number is read from the front: blanks, a plus sign and leading zeros are skipped, and
// reading stops at the first other character, so "97x" counts and "x97" does not. 4294967393 is
// 2^32 + 97; it would pass as 97 if it were cut to 32 bits.
TEST_F(ConfigureModelTest, EnvironmentFlagWantsTheNumber97) {
  struct Case {
    std::u16string_view env;
    bool enabled;
  };
  const Case cases[] = {{u"<env>97</env>", true},         {u"<env>97x</env>", true},
                        {u"<env>0097</env>", true},       {u"<env> +97 </env>", true},
                        {u"<env>98</env>", false},        {u"<env></env>", false},
                        {u"<env>x97</env>", false},       {u"", false},
                        {u"<env>4294967393</env>", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringBase(c.env).toUtf8());
    ModelRoot root{QuietEnv()};
    // Both required files must be present, or ConfigureModel would fail with ErrNoConfiguration
    // before the flag could be judged.
    std::u16string parameters = u"<store_types>t</store_types><stores>s</stores>";
    parameters += c.env;
    DataCache::ConfigureModel(root, parameters, &RecordingManager::Create);
    EXPECT_EQ(root.IsEnvironmentEnabled(), c.enabled);
  }
}

}  // namespace
