// The store definitions: one instance per source of the stores file.
#pragma once

#include <cstdint>
#include <vector>

#include "model/entity_elem.h"
#include "model/inst_elem.h"
#include "sources/source.h"

namespace DataCache {

// The entity "store_definition": one instance per source the source manager lists, keyed by the
// source's name at the time the instance was added. Creating and deleting store definitions does
// not depend on the environment flag.
class E_STORE final : public EntityElem {
 public:
  using EntityElem::EntityElem;

  // First population: one instance per listed source. Later populations add the sources without
  // an instance and take out (writing nothing) the instances whose key is no longer listed.
  void Populate() override;
  // A new source from the initial values "name", "parameter" (strings) and "storetype" (the handle
  // of a live store type), each asked for as exactly one value: otherwise ErrNotAllowed (69). A
  // name that is empty, only blanks, or holds the closing tag of the entity's persistent keys is
  // 69, and so is a parameter holding a line break (the stores file cannot hold one, and the new
  // section would be left with its first keys) and a stale store type (its section gone); all of
  // these before anything is written. The new source names the section of its store type. The
  // source manager's refusal (also for a name that exists) is 69. Further initial values are
  // taken and ignored. The entity populates itself first when it holds no instance.
  InstElem* CreateInstance(zol::InitialValues* initialValues) override;
  // Deletes the source's section (ErrNotAllowed, 69, when that fails; the instance stays), then
  // the instance. Not a store definition of this entity: 69 or ErrInvalidInstance (34).
  void DeleteInstance(InstElem* instance) override;

  // Populates (a refresh when there are instances), then the store definitions whose source
  // names `storeTypeSection` as its `Type` (case-insensitive), in key order: the sources that a
  // rename of that store type moves along. None for an empty name.
  std::vector<InstElem*> GetStoresOfType(const String& storeTypeSection);
  // Whether `name` may name a store definition: not empty, without blanks at either end (which
  // the stores file and the keys drop), and without the closing tag of the persistent keys,
  // which would end a key early. A name it refuses records its cause for the request
  // (support/failure_cause.h).
  bool IsUsableName(const String& name);
};

// One store definition: its name and the record of its source, opened afresh from the source
// manager for every use (ErrInvalidState, 65, when there is none), so reads and writes see the
// stores file as it is. Attributes (names in any letter case): "name" (a write renames the section
// but keeps the instance's key until the next refresh; refused or unusable names: ErrNotAllowed,
// 69), "parameter" (69 when not written), "storetype" (a handle to the store type the source
// names; 65 when it has none; read-only), "protected" (an empty write changes nothing; 65 when
// not written), "instance_attributes" (no value, read-only). Any other name is
// ErrUnknownAttribute (35). SetChannelLength does nothing; inserting into and deleting from a
// channel are ErrNotAvailable (1).
class I_STORE final : public InstElem {
 public:
  I_STORE(E_STORE* entity, zol::AppElement* element, const String& name);
  ~I_STORE() override;

  const String& GetName() const noexcept { return name_; }
  // The store type the source names now, as its record reads it (empty when it cannot be
  // resolved); 65 when the source is gone.
  String StoreTypeName();
  // Whether the source's `Type` names the store type listed under `storeTypeSection`
  // (case-insensitive); 65 when the source is gone.
  bool NamesStoreType(const String& storeTypeSection);

  void GetValues(AttrValuesDa& request) override;
  int32_t CountValues(zol::AppAttribute* attribute) override;
  void SetValues(AttrValuesDa& request) override;
  void SetChannelLength(zol::AppAttribute* attribute, uint32_t* length) override;
  void DeleteInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t* count) override;
  void InsertInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t count) override;

 private:
  // Opens the source's record again, giving back the one held before.
  PlgCfg::iSource& OpenRecord();
  void WriteStoreTypeHandle(AttrValuesDa& request);

  String name_;
  PlgCfg::iSource* record_ = nullptr;
};

}  // namespace DataCache
