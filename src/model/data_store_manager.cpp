#include "model/data_store_manager.h"

#include <memory>
#include <string_view>

#include <zol/status.h>

#include "model/entity_lookup.h"
#include "model/attribute_table.h"
#include "model/handle_values.h"
#include "model/host_texts.h"
#include "model/model_root.h"
#include "support/compare.h"

namespace DataCache {

namespace {

enum class Attribute { Name, Version, Description, StoreTypes, InstanceAttributes };

struct AttributeEntry {
  std::u16string_view name;
  Attribute attribute;
  // The fixed text of a read-only text attribute; empty for the others.
  std::u16string_view text;
};

// Matching ignores case, so "StoreTypes" finds "storetypes"; the first match wins, so names must
// differ by more than case.
constexpr AttributeEntry kAttributes[] = {
    {u"name", Attribute::Name, u"Data store manager"},
    {u"version", Attribute::Version, u"1.0.1"},
    {u"description", Attribute::Description, u"ZOL data store manager"},
    {u"storetypes", Attribute::StoreTypes, u""},
    {u"instance_attributes", Attribute::InstanceAttributes, u""},
};

// The entry of the attribute named `name` (any letter case); ErrUnknownAttribute otherwise.
const AttributeEntry& Find(const orv::plinth::StringBase& name) {
  static const AttributeTable table(kAttributes);
  return table.Find(name);
}

constexpr std::u16string_view kInstanceKey = u"1";

}  // namespace

E_DATA_STORE_MANAGER::E_DATA_STORE_MANAGER(ModelRoot* root, zol::AppElement* element)
    : EntityElem(root, element) {
  AddInstance(String(kInstanceKey), std::make_unique<I_DATA_STORE_MANAGER>(this, element));
}

void E_DATA_STORE_MANAGER::DeleteInstance(InstElem*) { throw ErrNotAllowed; }

// Looks the entity up on each call, so no reference to it is kept here between requests.
EntityElem& I_DATA_STORE_MANAGER::StoreTypes() const {
  return GetEntity().GetModelRoot().LookupEntity(kStoreTypeEntity);
}

void I_DATA_STORE_MANAGER::GetValues(AttrValuesDa& request) {
  const AttributeEntry& entry = Find(request.GetAttributeName());
  switch (entry.attribute) {
    case Attribute::Name:
    case Attribute::Version:
    case Attribute::Description:
      request.GetSequence().AssignString(entry.text);
      return;
    case Attribute::StoreTypes:
      FillRelationValues(StoreTypes().GetInstances(String()), request);
      return;
    case Attribute::InstanceAttributes:
      // Leaves the sequence untouched, in line with the count of 0 from CountValues.
      return;
  }
}

int32_t I_DATA_STORE_MANAGER::CountValues(zol::AppAttribute* attribute) {
  switch (Find(AttributeName(attribute)).attribute) {
    case Attribute::Name:
    case Attribute::Version:
    case Attribute::Description:
      return 1;
    case Attribute::StoreTypes:
      // Takes the same argument as GetInstances in GetValues; the two must stay alike for the
      // count to match the values.
      return StoreTypes().CountInstances(String());
    case Attribute::InstanceAttributes:
      return 0;
  }
  return 0;
}

void I_DATA_STORE_MANAGER::SetValues(AttrValuesDa& request) {
  // Find runs first, so an unknown name throws ErrUnknownAttribute rather than ErrNotAllowed.
  // "name" is refused, while "storetypes" is accepted and changes nothing here.
  if (Find(request.GetAttributeName()).attribute != Attribute::StoreTypes) throw ErrNotAllowed;
}

void I_DATA_STORE_MANAGER::SetChannelLength(zol::AppAttribute*, uint32_t*) { throw ErrNotAllowed; }

void I_DATA_STORE_MANAGER::DeleteInChannel(zol::AppAttribute*, uint32_t*, uint32_t*) {
  throw ErrNotAllowed;
}

void I_DATA_STORE_MANAGER::InsertInChannel(zol::AppAttribute*, uint32_t*, uint32_t) {
  throw ErrNotAllowed;
}

}  // namespace DataCache
