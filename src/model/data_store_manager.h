// The data store manager: the one root object of the configuration as the host sees it.
#pragma once

#include "model/entity_elem.h"
#include "model/inst_elem.h"

namespace DataCache {

// The entity "data_store_manager": exactly one instance, made with the entity under the instance
// key "1", which can be neither deleted nor joined by another.
class E_DATA_STORE_MANAGER final : public EntityElem {
 public:
  // The entity with its instance.
  E_DATA_STORE_MANAGER(ModelRoot* root, zol::AppElement* element);

  // Always ErrNotAllowed (69); the instance stays.
  void DeleteInstance(InstElem* instance) override;
};

// The data store manager's instance. Attributes (names in any letter case): "name", "version" and
// "description" with fixed texts, read only; "storetypes", the relation to every instance of the
// entity registered as "store_type" (writes are accepted and ignored); "instance_attributes", no
// value, read only. Any other name is ErrUnknownAttribute (35); writing a read-only attribute and
// every channel operation are ErrNotAllowed (69).
class I_DATA_STORE_MANAGER final : public InstElem {
 public:
  using InstElem::InstElem;

  void GetValues(AttrValuesDa& request) override;
  int32_t CountValues(zol::AppAttribute* attribute) override;
  void SetValues(AttrValuesDa& request) override;
  void SetChannelLength(zol::AppAttribute* attribute, uint32_t* length) override;
  void DeleteInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t* count) override;
  void InsertInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t count) override;

 private:
  // The entity the relation "storetypes" lists.
  EntityElem& StoreTypes() const;
};

}  // namespace DataCache
