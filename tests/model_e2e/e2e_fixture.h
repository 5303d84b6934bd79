// The configuration model end to end, as a host drives it: the real exports of the driver library
// loaded by the substitute host, on configuration files each test writes into its own folder.
#pragma once

#include <gmock/gmock.h>
#include <zolhost/app_model.h>
#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "scratch_folder.h"

using Handle = DataCache::IPluginInstanceDa;

inline constexpr char16_t kManagerKey[] = u"<data_store_manager>1</data_store_manager>";

// UTF-8 and UTF-16 texts for the tests (file contents are UTF-8 unless a file says otherwise).
std::u16string Utf16(std::string_view utf8);
std::string Utf8(std::u16string_view text);

// The bytes of a file, empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// Takes every write permission from the file, as a read-only file has none.
void MakeReadOnly(const std::filesystem::path& path);
// Gives the owner the write permission back.
void MakeWritable(const std::filesystem::path& path);

// A store-type section of the store-types file, and a source section of the stores file, each
// followed by further key lines ("key=value\n" each).
std::string StoreTypeSection(const std::string& name, const std::string& plugIn,
                             const std::string& lines = {});
std::string Source(const std::string& name, const std::string& type, const std::string& lines = {});

// What a test reads back from a configuration file: the sections in file order and the keys of
// each, as a reader that folds ASCII case sees them (first section and first key of a name win).
// A file starting with FF FE is read as UTF-16LE, any other as UTF-8.
class IniView {
 public:
  explicit IniView(const std::filesystem::path& path);
  std::vector<std::string> sections() const;
  bool has(std::string_view section) const;
  // The keys of a section, names in lower case, values with their blanks trimmed.
  std::map<std::string, std::string> keys(std::string_view section) const;
  std::optional<std::string> value(std::string_view section, std::string_view key) const;

 private:
  struct Section {
    std::string name;
    std::map<std::string, std::string> keys;
  };
  const Section* find(std::string_view section) const;
  std::vector<Section> sections_;
};

// What Initialize passes besides the two configuration files.
struct Settings {
  // "env" 97: store types may be created and deleted, file filters created.
  Settings& Env() {
    env = true;
    return *this;
  }
  Settings& BinPath(const std::filesystem::path& path) {
    binpath = path.string();
    return *this;
  }
  // The host's major version (newer hosts see easy plug-ins).
  Settings& Major(std::string version) {
    major = std::move(version);
    return *this;
  }
  // The additional store-types file ("additional_store_types").
  Settings& Additional(const std::filesystem::path& path) {
    additional = path.string();
    return *this;
  }
  bool env = false;
  std::string binpath, major, additional;  // each passed when not empty
};

// A CreateInstance iterator whose requests (and their attributes) it owns.
class InitialValues {
 public:
  InitialValues& Text(std::u16string_view name, std::u16string_view text);
  InitialValues& Id(std::u16string_view name, Handle* handle);
  // A request for `name` that asks for no value at all.
  InitialValues& NoValue(std::u16string_view name);
  zolhost::InitialValueSet* get() noexcept { return &set_; }

 private:
  zolhost::Request& Add(std::u16string_view name, int32_t count = 1);
  std::deque<zolhost::Attribute> attributes_;
  std::deque<zolhost::Request> requests_;
  zolhost::InitialValueSet set_;
};

// An attribute value request for one attribute, with the window it asks for.
struct Query {
  explicit Query(std::u16string_view name, int32_t start = 1, int32_t count = 1)
      : attribute(name), request(&attribute, start, count) {}
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  // The bytes of a DT_BYTE answer.
  std::string bytes() const;
  zolhost::Attribute attribute;
  zolhost::Request request;
};

class ExportsTest : public DriverTest {
 protected:
  void TearDown() override;

  std::filesystem::path TypesFile() const { return folder / "types.ini"; }
  std::filesystem::path StoresFile() const { return folder / "stores.ini"; }
  void WriteTypes(std::string_view text) { WriteBytes(TypesFile(), text); }
  void WriteStores(std::string_view text) { WriteBytes(StoresFile(), text); }
  IniView Types() const { return IniView(TypesFile()); }
  IniView Stores() const { return IniView(StoresFile()); }

  // Initialisation parameters naming the configuration files in the test's own folder.
  std::u16string Parameters(const Settings& settings = {}) const;
  // Runs `call` with a status preset to kUntouched and answers the status it left.
  int32_t StatusOf(const std::function<void(int32_t*)>& call) { return session.Status(call); }
  void Initialize(const Settings& settings = {});
  void Bind();
  // Initialize and Bind.
  void Start(const Settings& settings = {});

  zol::AppElement* Element(std::u16string_view name) { return model.element(name); }
  // The number of instances the driver counts for the element.
  int32_t Count(std::u16string_view entity);
  // Every instance of the entity; the fixture releases the handles at the end.
  std::vector<Handle*> List(std::u16string_view entity);
  // The instance of the entity whose `attribute` reads `text`, or null.
  Handle* Find(std::u16string_view entity, std::u16string_view attribute, std::u16string_view text);
  // The instance of the entity whose "name" reads `name`; a failure of the test when none does.
  Handle* Named(std::u16string_view entity, std::u16string_view name);
  Handle* Type(std::u16string_view name) { return Named(zolhost::kStoreType, name); }
  // The data store manager's handle through its persistent key; the caller releases it.
  Handle* ManagerHandle(std::u16string_view key = kManagerKey);

  // GetValues with the query; answers the status.
  int32_t Get(Handle* handle, Query& query);
  // The texts GetValues answers for the attribute (one value asked for).
  std::vector<std::u16string> Read(Handle* handle, std::u16string_view attribute);
  // The single text the attribute reads, or "<status N>" when it reads none or fails.
  std::u16string Text(Handle* handle, std::u16string_view attribute);
  // The instances a relation answers (released by the fixture).
  std::vector<Handle*> ReadHandles(Handle* handle, std::u16string_view attribute);
  // SetValues with texts (no text: a request that holds no value) or handles; the status.
  int32_t Write(Handle* handle, std::u16string_view attribute,
                std::initializer_list<std::u16string_view> texts);
  int32_t WriteHandles(Handle* handle, std::u16string_view attribute,
                       std::initializer_list<Handle*> handles);
  // SetValues with a request that asks for `count` values and holds none.
  int32_t WriteWindow(Handle* handle, std::u16string_view attribute, int32_t count);
  // CountValues: the count, or -(status) when it reports one.
  int32_t CountValues(Handle* handle, std::u16string_view attribute);

  bool Valid(Handle* handle);
  std::u16string Key(Handle* handle);
  // GetInstanceByPersistentInstanceKey; null when it fails (the status goes to `status`).
  Handle* ByKey(std::u16string_view key, int32_t* status = nullptr);
  // CreateInstance; the handle (null on failure) is released by the fixture.
  std::pair<int32_t, Handle*> Create(std::u16string_view entity, InitialValues& values);
  int32_t Delete(Handle* handle);
  void Refresh() { lib.Refresh(driver); }

  // Every operation on a handle, each answering the status it reports.
  std::vector<std::pair<const char*, int32_t>> HandleOperations(Handle* handle);
  void ExpectEveryHandleOperationReports(Handle* handle, int32_t expected);

  // The texts the instances read for `attribute`, in list order.
  std::vector<std::u16string> TextsOf(const std::vector<Handle*>& handles,
                                      std::u16string_view attribute);

  // Hands the handle to the fixture, which releases it at the end of the test.
  Handle* Keep(Handle* handle);

  // The test's own folder, removed after TearDown (read-only files a test made included).
  const zol::test::ScratchFolder scratch_{"e2e"};
  const std::filesystem::path& folder = scratch_.path();
  zolhost::Model& model = session.model();

 private:
  std::vector<Handle*> kept_;
};
