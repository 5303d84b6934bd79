#include "model/store_type.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include <zol/status.h>

#include "model/data_store_manager.h"
#include "model/entity_lookup.h"
#include "model/file_filter.h"
#include "model/initial_values.h"
#include "model/model_root.h"
#include "model/store_definition.h"
#include "sources/setting_files.h"
#include "support/failure_cause.h"

namespace DataCache {

namespace {
bool IsBlank(const orv::plinth::StringBase& text) {
  return text.view().find_first_not_of(u" \t") == std::u16string_view::npos;
}

std::u16string_view WithoutBlanksAround(std::u16string_view text) {
  constexpr std::u16string_view blanks = u" \t\v\f";
  const std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::u16string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Whether a value read back is the one written: the INI file keeps a value without the blanks
// around it, and a write either lands whole or not at all.
bool Holds(const orv::plinth::StringBase& readBack, const orv::plinth::StringBase& written) {
  return WithoutBlanksAround(readBack.view()) == WithoutBlanksAround(written.view());
}
}  // namespace

E_STORE_TYPE_ZOL::E_STORE_TYPE_ZOL(ModelRoot* root, zol::AppElement* element,
                                   E_DATA_STORE_MANAGER* manager, GuidSource guids)
    : EntityElem(root, element),
      manager_(manager),
      keys_(guids ? std::move(guids) : GuidSource([&env = root->env()](GUID* out) {
        return PlgCfg::CoCreateGuid(env, out);
      })) {}

E_STORE_TYPE_ZOL::~E_STORE_TYPE_ZOL() {
  // The file-filter entity may be gone already while the model root is destroyed; file filters
  // never reach a store type that is gone (their reference is checked), so nothing is told here.
  keysByName_.clear();
}

I_DATA_STORE_MANAGER& E_STORE_TYPE_ZOL::ManagerInstance() const {
  if (manager_ == nullptr) throw ErrInvalidState;
  const auto instances = manager_->GetInstances(String());
  auto* instance = instances.empty() ? nullptr : dynamic_cast<I_DATA_STORE_MANAGER*>(instances[0]);
  if (instance == nullptr) throw ErrInvalidState;
  return *instance;
}

std::unique_ptr<I_STORE_TYPE_ZOL> E_STORE_TYPE_ZOL::MakeInstance(const String& name) {
  return std::make_unique<I_STORE_TYPE_ZOL>(this, GetApplicationElement(), &ManagerInstance(),
                                            name);
}

I_STORE_TYPE_ZOL& E_STORE_TYPE_ZOL::AddStoreType(const String& name,
                                                 std::unique_ptr<I_STORE_TYPE_ZOL> instance) {
  I_STORE_TYPE_ZOL& added = *instance;
  const String key =
      keys_.Next([this](const String& candidate) { return Instances().count(candidate) != 0; });
  keysByName_[name] = key;
  AddInstance(key, std::move(instance));
  return added;
}

void E_STORE_TYPE_ZOL::RenameKey(const String& oldName, const String& newName) {
  const auto entry = keysByName_.find(oldName);
  if (entry == keysByName_.end()) return;
  String key = entry->second;
  keysByName_.erase(entry);
  keysByName_[newName] = std::move(key);
}

I_STORE_TYPE_ZOL* E_STORE_TYPE_ZOL::StoreTypeNamed(const String& name) {
  const auto key = keysByName_.find(name);
  if (key == keysByName_.end()) return nullptr;
  const auto entry = Instances().find(key->second);
  return entry == Instances().end() ? nullptr
                                    : dynamic_cast<I_STORE_TYPE_ZOL*>(entry->second.get());
}

void E_STORE_TYPE_ZOL::AddListed(const String& name) {
  std::unique_ptr<I_STORE_TYPE_ZOL> instance;
  try {
    instance = MakeInstance(name);
  } catch (cErrCodeDa code) {
    // No record: another process removed the section between the listing and now. The next
    // listing leaves the name out as well, so the listing goes on without it.
    if (code != ErrNotAllowed) throw;
    return;
  }
  AddStoreType(name, std::move(instance));
}

void E_STORE_TYPE_ZOL::Populate() {
  std::vector<String> names = GetModelRoot().GetSourceManager().GetStoreTypeNames();
  if (Instances().empty()) {
    keysByName_.clear();
    for (const String& name : names) {
      // A name found in both store-types files is one store type: both would open one record.
      if (keysByName_.count(name) != 0) continue;
      AddListed(name);
    }
    return;
  }
  // New names are added in name order, as they always were: the order gives out their keys.
  std::vector<String> added;
  for (const String& name : names) {
    if (keysByName_.count(name) == 0) added.push_back(name);
  }
  std::sort(added.begin(), added.end(), orv::plinth::NoCaseLess());
  for (const String& name : added) {
    // Asked again: the file may hold one name twice, in other letter cases.
    if (keysByName_.count(name) == 0) AddListed(name);
  }
  // Each listed name marks the entry it matches, and the entries that none marks went. A look-up
  // per name mostly finds its entry by the exact text, where sorting every name to search them
  // ran the collator n log n times on each refresh.
  std::unordered_set<const String*> listed;
  listed.reserve(names.size());
  for (const String& name : names) {
    const auto known = keysByName_.find(name);
    if (known != keysByName_.end()) listed.insert(&known->second);
  }
  std::vector<String> gone;
  for (const auto& entry : keysByName_) {
    if (listed.count(&entry.second) == 0) gone.push_back(entry.first);
  }
  for (const String& name : gone) Discard(keysByName_.at(name));
}

void E_STORE_TYPE_ZOL::Discard(const String& key) {
  // Copied: the argument may be the very map value erased below.
  const String discarded = key;
  const auto entry = Instances().find(discarded);
  if (entry != Instances().end()) {
    entry->second->OnDelete();
    DiscardEntry(entry);
  }
  keysByName_.EraseIf([&](const auto& named) { return named.second.view() == discarded.view(); });
}

bool E_STORE_TYPE_ZOL::LivesInStoreTypesFile(const String& name) {
  ModelRoot& root = GetModelRoot();
  return PlgCfg::StoreTypesFileHasSection(root.GetSourceManager(), root.env(), name);
}

bool E_STORE_TYPE_ZOL::FileTakesDeletions(uint32_t setting) {
  ModelRoot& root = GetModelRoot();
  return PlgCfg::SettingFileTakesEdits(root.GetSourceManager(), root.env(), setting);
}

void E_STORE_TYPE_ZOL::RemoveStoreType(InstElem* instance) {
  // Membership is checked on the address alone before anything is read through it.
  const auto entry = FindEntry(instance);
  if (entry == Instances().end()) throw ErrInvalidInstance;
  auto* storeType = dynamic_cast<I_STORE_TYPE_ZOL*>(instance);
  if (storeType == nullptr) throw ErrNotAllowed;
  const String key = entry->first;
  // The section the store type is listed under, empty when it is gone: a stale store type owns no
  // store definitions and leaves the model without any file being written.
  const String name = storeType->LiveSectionName();
  const String section = storeType->ListedName();
  // Taken while their store type still resolves: once the section is gone they read an empty one.
  const std::vector<InstElem*> stores =
      name.empty() ? std::vector<InstElem*>() : storeType->StoreDefinitions();
  // A store type of the additional file alone cannot be deleted.
  const bool inStoreTypesFile = LivesInStoreTypesFile(section);
  if (!inStoreTypesFile && !name.empty()) throw ErrNotAllowed;
  // Files that cannot take the deletion refuse it before anything is written.
  if (!stores.empty() && (!FileTakesDeletions(PlgCfg::SettingStoresFile) ||
                          (inStoreTypesFile && !FileTakesDeletions(PlgCfg::SettingStoreTypesFile))))
    throw ErrNotAllowed;
  // The store definitions go first and the section last: a deletion that fails part way then
  // leaves a store type with fewer store definitions, never store definitions whose store type
  // is gone.
  auto* storeDefinitions = FindEntity<E_STORE>(GetModelRoot(), kStoreDefinitionEntity);
  for (InstElem* store : stores) {
    if (storeDefinitions == nullptr || !storeDefinitions->IsInstanceValid(store)) continue;
    try {
      storeDefinitions->DeleteInstance(store);
    } catch (const cErrCodeDa&) {
      throw ErrNotAllowed;
    }
  }
  if (inStoreTypesFile && !GetModelRoot().GetSourceManager().DeleteStoreType(section))
    throw ErrNotAllowed;
  Discard(key);
}

void E_STORE_TYPE_ZOL::DeleteInstance(InstElem* instance) {
  if (!GetModelRoot().IsEnvironmentEnabled()) throw ErrNotAllowed;
  RemoveStoreType(instance);
}

InstElem* E_STORE_TYPE_ZOL::CreateInstance(zol::InitialValues* initialValues) {
  if (!GetModelRoot().IsEnvironmentEnabled()) throw ErrNotAllowed;
  if (Instances().empty()) Populate();
  ManagerInstance();
  const String name =
      GetRequiredValue(initialValues, u"name", DT_STRING).GetSequence().GetFirstString();
  const String filePath =
      GetRequiredValue(initialValues, u"filepath", DT_STRING).GetSequence().GetFirstString();
  // The store-types file cannot hold a line break: the section would be left with its first key.
  const char* refused = nullptr;
  if (IsBlank(name))
    refused = "the name is blank";
  else if (keysByName_.count(name) != 0)
    refused = "another store type has that name";
  else if (filePath.find_first_of(u"\r\n") != String::npos)
    refused = "the plug-in path holds a line break";
  if (refused != nullptr) {
    zol::support::RecordFailure(refused);
    throw ErrNotAllowed;
  }
  PlgCfg::iSourceManager& sources = GetModelRoot().GetSourceManager();
  if (sources.CreateStoreType(name, filePath, String()) != PlgCfg::StoreTypeCreated)
    throw ErrNotAllowed;
  std::unique_ptr<I_STORE_TYPE_ZOL> instance;
  try {
    instance = MakeInstance(name);
    while (zol::AttrValues* request = initialValues->Next())
      instance->SetValues(AttrValuesDa::FromHost(*request));
  } catch (...) {
    // The cause of the failure is the one kept, whatever taking the section back meets.
    std::optional<zol::support::FailureCause> cause = zol::support::TakeFailure();
    sources.DeleteStoreType(name);
    if (cause) zol::support::RecordFailure(std::move(cause->cause), std::move(cause->file));
    if (instance != nullptr) instance->OnDelete();
    // Whatever made a value fail, the creation is refused; storage that ran out stays 81.
    try {
      throw;
    } catch (const cErrCodeDa&) {
      throw ErrNotAllowed;
    }
  }
  return &AddStoreType(name, std::move(instance));
}

I_STORE_TYPE_ZOL::I_STORE_TYPE_ZOL(E_STORE_TYPE_ZOL* entity, zol::AppElement* element,
                                   I_DATA_STORE_MANAGER* manager, const String& name)
    : InstElem(entity, element),
      record_(entity->GetModelRoot().GetSourceManager().OpenStoreType(name)),
      manager_(manager),
      listedName_(name) {
  if (record_ == nullptr) throw ErrNotAllowed;
}

I_STORE_TYPE_ZOL::~I_STORE_TYPE_ZOL() { record_->Release(); }

E_STORE_TYPE_ZOL& I_STORE_TYPE_ZOL::StoreTypes() const {
  return static_cast<E_STORE_TYPE_ZOL&>(GetEntity());
}

InstElem::String I_STORE_TYPE_ZOL::GetName() { return record_->GetTypeName(); }

InstElem::String I_STORE_TYPE_ZOL::LiveSectionName() {
  // A name read means a section to read it from. Only a section without its type key, which reads
  // an empty name as well, needs the look at the file.
  if (!GetName().empty() || StoreTypes().LivesInStoreTypesFile(listedName_)) return listedName_;
  return String();
}

bool I_STORE_TYPE_ZOL::IsStale() { return LiveSectionName().empty(); }

bool I_STORE_TYPE_ZOL::WriteFilterText(const String& text, bool userDefined) {
  record_->SetFileFilter(text, userDefined);
  return Holds(record_->GetFileFilter(userDefined), text);
}

bool I_STORE_TYPE_ZOL::WriteDefaultFilterPattern(const String& pattern) {
  record_->SetDefaultFileFilter(pattern);
  return Holds(record_->GetDefaultFileFilter(), pattern);
}

void I_STORE_TYPE_ZOL::OnDelete() {
  if (auto* filters = FindEntity<E_FILE_FILTER_ZOL>(GetEntity().GetModelRoot(), kFileFilterEntity))
    filters->DropFileFiltersOf(*this);
}

std::vector<InstElem*> I_STORE_TYPE_ZOL::FileFiltersOfKind(bool userDefined) {
  std::vector<InstElem*> list;
  auto* filters = FindEntity<E_FILE_FILTER_ZOL>(GetEntity().GetModelRoot(), kFileFilterEntity);
  if (filters == nullptr) return list;
  for (const FilterPair& pair : WalkFilterText(record_->GetFileFilter(userDefined).view()))
    list.push_back(
        &filters->FindOrCreateFileFilter(pair.description, pair.extension, *this, userDefined));
  return list;
}

std::vector<InstElem*> I_STORE_TYPE_ZOL::FileFilters() {
  std::vector<InstElem*> list = FileFiltersOfKind(false);
  const std::vector<InstElem*> user = FileFiltersOfKind(true);
  list.insert(list.end(), user.begin(), user.end());
  return list;
}

std::vector<InstElem*> I_STORE_TYPE_ZOL::DefaultFileFilters() {
  std::vector<InstElem*> list;
  const String text = record_->GetFileFilter(false);
  if (text.empty()) return list;
  auto* filters = FindEntity<E_FILE_FILTER_ZOL>(GetEntity().GetModelRoot(), kFileFilterEntity);
  if (filters == nullptr) return list;
  const String defaultFilter = record_->GetDefaultFileFilter();
  const String extension(PatternExtension(defaultFilter.view()));
  for (const FilterPair& pair : WalkFilterText(text.view())) {
    if (orv::plinth::EqualsNoCase(pair.extension.view(), extension.view())) {
      list.push_back(
          &filters->FindOrCreateFileFilter(pair.description, pair.extension, *this, false));
      break;
    }
  }
  return list;
}

std::vector<InstElem*> I_STORE_TYPE_ZOL::StoreDefinitions() {
  auto* stores = FindEntity<E_STORE>(GetEntity().GetModelRoot(), kStoreDefinitionEntity);
  if (stores == nullptr) return {};
  return stores->GetStoresOfType(LiveSectionName());
}

}  // namespace DataCache
