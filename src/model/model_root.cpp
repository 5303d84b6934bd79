#include "model/model_root.h"

#include <zol/status.h>

#include "model/host_texts.h"
#include "model/to_plugin_instance.h"
#include "params/to_xml_stream.h"

using DataCache::EntityElem;
using DataCache::InstElem;

ModelRoot::ModelRoot(zol::platform::Env& env) : env_(env) {
  RegisterEntity(String(), std::make_unique<EntityElem>(this, nullptr));
}

ModelRoot::~ModelRoot() {
  // Released while the entities still exist; the registry, and with it every instance, goes
  // afterwards.
  SetSourceManager(nullptr);
  registry_.clear();
}

void ModelRoot::RegisterEntity(const String& name, std::unique_ptr<EntityElem> entity) {
  if (entity == nullptr) throw DataCache::ErrEntityNotFound;
  // A refused entity is destroyed with the unique_ptr it came in.
  if (!registry_.try_emplace(name, std::move(entity)).second) throw DataCache::ErrDuplicateEntity;
}

EntityElem& ModelRoot::LookupEntity(std::u16string_view name) {
  auto entry = registry_.find(name);
  if (entry == registry_.end()) entry = registry_.find(std::u16string_view());
  if (entry == registry_.end()) throw DataCache::ErrEntityNotFound;
  return *entry->second;
}

EntityElem& ModelRoot::LookupEntityOf(zol::AppElement* element) {
  if (element == nullptr) throw DataCache::ErrNullPointer;
  return LookupEntity(DataCache::ElementName(*element).view());
}

PlgCfg::iSourceManager& ModelRoot::GetSourceManager() {
  if (sourceManager_ == nullptr) throw DataCache::ErrNoConfiguration;
  return *sourceManager_;
}

void ModelRoot::SetSourceManager(PlgCfg::iSourceManager* manager) noexcept {
  // The new reference is taken over without an AddRef. Passing the manager already held needs a
  // second reference, since the old one is released first.
  if (sourceManager_ != nullptr) sourceManager_->Release();
  sourceManager_ = manager;
}

void ModelRoot::Refresh() {
  for (auto& entry : registry_) entry.second->Populate();
}

InstElem& ModelRoot::GetInstanceByPersistentKey(const String& key) {
  ToXMLStream reader(key);
  // The tag is read first because it selects both the entity and the text used as instance key.
  const String entityName = reader.NextName();
  return *LookupEntity(entityName.view()).GetInstanceByKey(reader.Get(entityName.view()));
}

InstElem* ModelRoot::LiveInstanceOf(DataCache::IPluginInstanceDa* handle) {
  const auto* own = DataCache::ToIPluginInstanceImp::Of(handle);
  if (own == nullptr) return nullptr;
  InstElem* instance = own->Instance();
  // The order matters: the stored address may be stale, so the entity confirms it before
  // WasMadeFor reads the instance's serial.
  if (!LookupEntity(own->EntityName().view()).IsInstanceValid(instance)) return nullptr;
  return own->WasMadeFor(*instance) ? instance : nullptr;
}
