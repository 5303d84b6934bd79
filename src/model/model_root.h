// The root of one driver object's configuration model.
#pragma once

#include <memory>
#include <string_view>

#include <zol/host_interfaces.h>
#include <zol/instance_handle.h>

#include "model/entity_elem.h"
#include "model/inst_elem.h"
#include "platform/env.h"
#include "sources/source_manager.h"
#include "support/name_map.h"
#include "support/string_base.h"

// Owns the entity registry (entity names in case-insensitive order) and one reference to the
// source manager, and works through the environment of the driver object that made it. A new root
// holds the fallback entity under the empty name: a plain entity
// without application element, answering for every name nobody registered.
class ModelRoot {
 public:
  using String = orv::plinth::StringBase;

  // A root working through `env`, which outlives it.
  explicit ModelRoot(zol::platform::Env& env);
  ModelRoot(const ModelRoot&) = delete;
  ModelRoot& operator=(const ModelRoot&) = delete;
  // Releases the source manager, then destroys every entity (and so every instance).
  ~ModelRoot();

  // Takes `entity` under `name`. Null is ErrEntityNotFound (31); a name registered already
  // (in any letter case) is ErrDuplicateEntity (42), and the new entity is destroyed at once.
  void RegisterEntity(const String& name, std::unique_ptr<DataCache::EntityElem> entity);
  // The entity registered under `name`, else the fallback entity; 31 when even that is missing.
  DataCache::EntityElem& LookupEntity(std::u16string_view name);
  // LookupEntity with the name the application element reports; ErrNullPointer (26) for null.
  DataCache::EntityElem& LookupEntityOf(zol::AppElement* element);

  // The source manager; ErrNoConfiguration (62) when there is none.
  PlgCfg::iSourceManager& GetSourceManager();
  // Takes over one reference to `manager`, releasing the one held before.
  void SetSourceManager(PlgCfg::iSourceManager* manager) noexcept;

  // Populates every registered entity in registry order; the first failure ends the walk.
  void Refresh();
  // The instance a persistent key names: its first element's tag is the entity name, its text
  // the instance key. An unknown entity or key is ErrInvalidInstance (34).
  DataCache::InstElem& GetInstanceByPersistentKey(const String& key);

  // The instance `handle` names when it is still one of its entity's and the very instance the
  // handle was made for; null otherwise (also for null and for objects this library did not make).
  DataCache::InstElem* LiveInstanceOf(DataCache::IPluginInstanceDa* handle);

  // The environment every file, path and registry value of this model is reached through.
  zol::platform::Env& env() const noexcept { return env_; }

  // Whether store types may be created and deleted and file filters created.
  bool IsEnvironmentEnabled() const noexcept { return environment_; }
  void SetEnvironmentEnabled(bool enabled) noexcept { environment_ = enabled; }

 private:
  zol::platform::Env& env_;
  orv::plinth::NameMap<std::unique_ptr<DataCache::EntityElem>> registry_;
  PlgCfg::iSourceManager* sourceManager_ = nullptr;
  bool environment_ = false;
};
