// The four configuration entities over INI files the test writes itself, in a private folder.
#pragma once

#include <gmock/gmock.h>
#include <zolhost/requests.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/configure_model.h"
#include "model/data_store_manager.h"
#include "model/entity_lookup.h"
#include "model/file_filter.h"
#include "model/store_definition.h"
#include "model/store_type.h"
#include "model/to_plugin_instance.h"
#include "model_fixture.h"
#include "scratch_folder.h"
#include "support/charset.h"

// Lets a test write INI files into a private folder, start a configured root on them and use the
// entities the way the host does. Start() builds the parameter text from the file paths,
// configures the root and registers the four entities; root() and the entity accessors dereference
// what it made, so it has to run before them. Texts, Related and Set wrap one attribute in a host
// request and pass it to an instance, while Values collects several such requests for creating
// one.
class EntityFilesTest : public ModelTest {
 protected:
  using StringBase = orv::plinth::StringBase;

  void TearDown() override {
    // Member order alone would destroy the root only after ModelTest::TearDown; the reset puts it
    // before.
    root_.reset();
    ModelTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    // Binary mode keeps line ends exactly as the test wrote them. The temporary stream closes at
    // the end of the statement, so the file is complete when the call returns.
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
  }
  std::string Read(const std::string& name) const {
    // A file that cannot be opened reads as an empty text.
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void MakeReadOnly(const std::string& name) const {
    // The permissions are replaced, not added to, which takes the owner's write permission away.
    std::filesystem::permissions(
        dir_ / name, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  }

  // A model root configured on "types.ini" and "stores.ini" (and "extra.ini" when `additional`)
  // with the four entities, the store types keyed from `guids`.
  void Start(bool environment = true, DataCache::GuidSource guids = {}, bool additional = false) {
    // A second Start in one test replaces the root, so entities and instances obtained earlier are
    // no longer valid.
    root_ = std::make_unique<ModelRoot>(env_);
    // The binary path is the scratch folder itself, so a plug-in file counts as present once the
    // test has written it there.
    std::string parameters = "<store_types>" + Path("types.ini") + "</store_types><stores>" +
                             Path("stores.ini") + "</stores><binpath>" + dir_.string() +
                             "</binpath><major>2</major>";
    if (additional)
      parameters += "<additional_store_types>" + Path("extra.ini") + "</additional_store_types>";
    if (environment) parameters += "<env>97</env>";
    // Configured before any entity is used: without a configuration the store types answer
    // ErrNoConfiguration.
    DataCache::ConfigureModel(*root_, orv::plinth::Utf8ToUtf16(parameters));
    using namespace DataCache;
    root_->RegisterEntity(StringBase(kDataStoreManagerEntity),
                          std::make_unique<E_DATA_STORE_MANAGER>(
                              root_.get(), model_.element(kDataStoreManagerEntity)));
    root_->RegisterEntity(
        StringBase(kFileFilterEntity),
        std::make_unique<E_FILE_FILTER_ZOL>(root_.get(), model_.element(kFileFilterEntity)));
    root_->RegisterEntity(
        StringBase(kStoreDefinitionEntity),
        std::make_unique<E_STORE>(root_.get(), model_.element(kStoreDefinitionEntity)));
    // Registered after the data store manager, because the constructor is given that entity and
    // FindEntity has to find it in the root.
    root_->RegisterEntity(
        StringBase(kStoreTypeEntity),
        std::make_unique<E_STORE_TYPE_ZOL>(
            root_.get(), model_.element(kStoreTypeEntity),
            FindEntity<E_DATA_STORE_MANAGER>(*root_, kDataStoreManagerEntity), guids));
  }

  ModelRoot& root() { return *root_; }
  DataCache::E_STORE_TYPE_ZOL& StoreTypes() {
    return *DataCache::FindEntity<DataCache::E_STORE_TYPE_ZOL>(*root_, DataCache::kStoreTypeEntity);
  }
  DataCache::E_FILE_FILTER_ZOL& FileFilters() {
    return *DataCache::FindEntity<DataCache::E_FILE_FILTER_ZOL>(*root_,
                                                                DataCache::kFileFilterEntity);
  }
  DataCache::E_STORE& Stores() {
    return *DataCache::FindEntity<DataCache::E_STORE>(*root_, DataCache::kStoreDefinitionEntity);
  }
  // The store type listed under `name` (the entity populated first when it has none).
  DataCache::I_STORE_TYPE_ZOL& StoreType(std::u16string_view name) {
    // Called for its effect, not its result: counting fills the entity, and StoreTypeNamed then
    // has something to search.
    StoreTypes().CountInstances(StringBase());
    auto* storeType = StoreTypes().StoreTypeNamed(StringBase(name));
    // The function returns a reference, so an unknown name ends the test with an error code
    // instead of a null pointer.
    if (storeType == nullptr) throw DataCache::ErrInvalidInstance;
    return *storeType;
  }

  // The texts the attribute reads.
  std::vector<std::u16string> Texts(DataCache::InstElem& instance, std::u16string_view name) {
    zolhost::Attribute attribute(name);
    // The request keeps the attribute's address, so the attribute is declared first and destroyed
    // last.
    zolhost::Request request(&attribute);
    instance.GetValues(DataCache::AttrValuesDa::FromHost(*request.get()));
    return request.strings();
  }
  // The one text the attribute reads ("<none>" when it reads no value).
  std::u16string Text(DataCache::InstElem& instance, std::u16string_view name) {
    const auto texts = Texts(instance, name);
    // Further texts are dropped here; Texts gives them all.
    return texts.empty() ? u"<none>" : texts.front();
  }
  // The instances a relation attribute reads; the handles are released again.
  std::vector<DataCache::InstElem*> Related(DataCache::InstElem& instance,
                                            std::u16string_view name) {
    zolhost::Attribute attribute(name);
    // Starts at the first instance and asks for at most 1000, which bounds what a test can see of
    // a longer relation.
    zolhost::Request request(&attribute, 1, 1000);
    instance.GetValues(DataCache::AttrValuesDa::FromHost(*request.get()));
    std::vector<DataCache::InstElem*> related;
    for (auto* handle : request.handles()) {
      // The host interface hands the instance out as an untyped pointer, so the cast restores its
      // type. It is read before Release, after which the handle may be gone.
      related.push_back(static_cast<DataCache::InstElem*>(handle->GetInstanceElement()));
      handle->Release();
    }
    return related;
  }
  // Writes one text to the attribute.
  void Set(DataCache::InstElem& instance, std::u16string_view name, std::u16string_view text) {
    zolhost::Attribute attribute(name);
    zolhost::Request request(&attribute);
    request.SetStrings({text});
    instance.SetValues(DataCache::AttrValuesDa::FromHost(*request.get()));
  }

  // Initial values of one text each (or one handle for `handleName`) for a CreateInstance call.
  class Values {
   public:
    Values& Text(std::u16string_view name, std::u16string_view text) {
      auto& request = Add(name);
      request.SetStrings({text});
      return *this;
    }
    Values& Id(std::u16string_view name, DataCache::InstElem& instance) {
      // The handle is stored here first, so that the destructor releases it. The request is only
      // lent the pointer.
      handles_.push_back(DataCache::ToIPluginInstanceImp::Create(instance));
      Add(name).SetHandles({handles_.back()});
      return *this;
    }
    zol::InitialValues* get() { return &set_; }
    // Releases each handle once; the unique_ptr vectors rule out copies that would release it
    // again. The object has to outlive the CreateInstance call that uses get().
    ~Values() {
      for (auto* handle : handles_) handle->Release();
    }

   private:
    // The set receives the request's address before the caller fills in the text or handle, so
    // values set afterwards still reach it. Holding attributes and requests by unique_ptr keeps
    // those addresses stable while the vectors grow.
    zolhost::Request& Add(std::u16string_view name) {
      attributes_.push_back(std::make_unique<zolhost::Attribute>(name));
      requests_.push_back(std::make_unique<zolhost::Request>(attributes_.back().get()));
      set_.Add(name, requests_.back()->get());
      return *requests_.back();
    }
    std::vector<std::unique_ptr<zolhost::Attribute>> attributes_;
    std::vector<std::unique_ptr<zolhost::Request>> requests_;
    std::vector<DataCache::IPluginInstanceDa*> handles_;
    zolhost::InitialValueSet set_;
  };

  // Removed with the fixture, after TearDown let go of the files.
  zol::test::ScratchFolder folder_{"entities"};
  // Initialized from folder_, so it has to be declared after it.
  std::filesystem::path dir_ = folder_.path();
  // Declared before root_, since the entities are given pointers to this model's elements.
  zolhost::Model model_;
  zol::test::TestEnv env_;
  std::unique_ptr<ModelRoot> root_;
};
