// The base class of every entity of the configuration model.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <zol/host_interfaces.h>

#include "model/app_element_ref.h"
#include "model/inst_elem.h"
#include "support/name_map.h"
#include "support/string_base.h"

class ModelRoot;

namespace DataCache {

// One entity of the configuration: it stands for one element of the host's application model and
// owns its instances, keyed by instance key in case-insensitive order. The base class has no
// configuration of its own (it is the fallback entity for names nobody registered): it never
// populates anything and allows no creation. Virtual operations are in their fixed slot order.
//
// "Populate if empty": CountInstances, GetInstances and GetInstanceByKey call Populate first
// whenever the entity holds no instance.
class EntityElem {
 public:
  using String = orv::plinth::StringBase;
  using InstanceMap = orv::plinth::NameMap<std::unique_ptr<InstElem>>;

  // An entity of `root` (not owned) holding its own reference to `element` (null for the fallback
  // entity).
  EntityElem(ModelRoot* root, zol::AppElement* element);
  EntityElem(const EntityElem&) = delete;
  EntityElem& operator=(const EntityElem&) = delete;

  // 0: populate if empty, then the number of instances. The selection is ignored.
  virtual int32_t CountInstances(const String& selection);
  // 1: populate if empty, then every instance in key order. The selection is ignored.
  virtual std::vector<InstElem*> GetInstances(const String& selection);
  // 2: a new instance from the host's initial values; the base allows none (ErrNotAllowed, 69).
  virtual InstElem* CreateInstance(zol::InitialValues* initialValues);
  // 3: OnDelete, then destroys the instance and drops its entry; ErrInvalidInstance (34) when the
  // instance is not one of this entity's.
  virtual void DeleteInstance(InstElem* instance);
  // 4: "<element name>instance key</element name>" for one of this entity's instances; 34 when it
  // is not one of them, ErrEntityNotFound (31) without an application element.
  virtual void GetPersistentInstanceKey(String& key, const InstElem* instance);
  // 5: populate if empty, then the instance under `key` (case-insensitive); 34 when there is none.
  virtual InstElem* GetInstanceByKey(const String& key);
  // 6: the application element; 31 when there is none.
  virtual zol::AppElement* GetApplicationElement();
  // 7: reads the instances from the configuration; the base has none to read.
  virtual void Populate();
  // 8: whether `instance` is one of this entity's instances; never populates.
  virtual bool IsInstanceValid(const InstElem* instance);
  // 9: destroys every instance (without OnDelete), then releases the application element.
  virtual ~EntityElem();
  // 10: takes `instance` under `key`. When the key is taken already the entity keeps its instance
  // and destroys the new one (without OnDelete), answering false; true when it was added.
  virtual bool AddInstance(const String& key, std::unique_ptr<InstElem> instance);

  // The model root the entity belongs to.
  ModelRoot& GetModelRoot() const noexcept { return *root_; }

 protected:
  // The instances as the entity keeps them, for the entities' own bookkeeping.
  InstanceMap& Instances() noexcept { return instances_; }
  // The entry of `instance`, or the end of the map.
  InstanceMap::iterator FindEntry(const InstElem* instance);
  // Destroys the instance of `entry` (without OnDelete) and drops the entry.
  void DiscardEntry(InstanceMap::iterator entry);

 private:
  void PopulateIfEmpty();

  ModelRoot* root_;
  AppElementRef element_;
  InstanceMap instances_;
  // Where each instance was found, by address, so that FindEntry needs no walk over every
  // instance. An entry may outlive its instance; a look-up only trusts one whose key still leads
  // to that very address, and rebuilds the index when it finds none.
  struct Indexed {
    String key;
    // The instance's entry as found when the map had seen `erasures` erasures; while it has seen
    // no more, the entry is still there and no look-up by key is needed.
    InstanceMap::iterator entry;
    std::uint64_t erasures;
  };
  std::unordered_map<const InstElem*, Indexed> keysByAddress_;
};

}  // namespace DataCache
