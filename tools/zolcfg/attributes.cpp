#include "attributes.h"

#include <zolhost/app_model.h>
#include <zolhost/strings.h>

#include <cstddef>
#include <iterator>

namespace zolcfg {

namespace {

// "scriptfile" reports what the last reading of "version" or "type" loaded, so it comes after
// them.
constexpr AttributeInfo kStoreType[] = {
    {u"name", Shape::Text, Import::First},
    {u"version", Shape::Text, Import::Then},
    {u"type", Shape::Text},
    {u"description", Shape::Text, Import::Then},
    {u"alias", Shape::Text, Import::Then},
    {u"filepath", Shape::Text, Import::First},
    {u"defaultconfiguration", Shape::Text, Import::Then},
    {u"iconfile", Shape::Text, Import::Then},
    {u"icon", Shape::Bytes},
    {u"helpfile", Shape::Text, Import::Then},
    {u"helpid", Shape::Text, Import::Then},
    {u"guifilepath", Shape::Text, Import::Then},
    {u"guiprogid", Shape::Text, Import::Then},
    {u"guiclsid", Shape::Text, Import::Then},
    {u"easypluginparam", Shape::Text, Import::First},
    {u"scriptfile", Shape::Text},
    {u"importsupported", Shape::Text},
    {u"exportsupported", Shape::Text, Import::Then},
    {u"caching", Shape::Text, Import::Then},
    {u"filtercasesensitive", Shape::Text, Import::Then},
    {u"system", Shape::Text, Import::Then},
    {u"protected", Shape::Text, Import::Last},
    {u"editmode", Shape::Text, Import::Then},
    {u"refcount", Shape::Number, Import::Then},
    {u"model", Shape::Text, Import::Then},
    {u"manager", Shape::Relation, Import::Never, true},
    {u"filefilters", Shape::Relation},
    {u"defaultfilefilter", Shape::Relation, Import::Never, true},
    {u"storedefinitions", Shape::Relation},
};

constexpr AttributeInfo kStore[] = {
    {u"name", Shape::Text},
    {u"storetype", Shape::Relation, Import::Never, true},
    {u"parameter", Shape::Text},
    {u"protected", Shape::Text},
};

constexpr AttributeInfo kFilter[] = {
    {u"description", Shape::Text},
    {u"extension", Shape::Text},
    {u"userdefined", Shape::Text},
    {u"protected", Shape::Text},
    {u"storetype", Shape::Relation, Import::Never, true},
};

constexpr AttributeInfo kManager[] = {
    {u"name", Shape::Text},
    {u"version", Shape::Text},
    {u"description", Shape::Text},
    {u"storetypes", Shape::Relation},
};

constexpr EntityInfo kEntities[] = {
    {Entity::StoreType, zolhost::kStoreType, "storetype", "store type", kStoreType},
    {Entity::Store, zolhost::kStoreDefinition, "store", "store", kStore},
    {Entity::Filter, zolhost::kFileFilter, "filter", "file filter", kFilter},
    {Entity::Manager, zolhost::kDataStoreManager, "manager", "data store manager", kManager},
};

// InfoOf finds an entity's entry by the entity's value.
constexpr bool InEntityOrder() {
  for (std::size_t i = 0; i < std::size(kEntities); ++i) {
    if (static_cast<std::size_t>(kEntities[i].entity) != i) return false;
  }
  return true;
}
static_assert(InEntityOrder(), "kEntities lists every entity at the index of its value");

}  // namespace

std::span<const EntityInfo> Entities() noexcept { return kEntities; }

const EntityInfo& InfoOf(Entity entity) noexcept {
  return kEntities[static_cast<std::size_t>(entity)];
}

// The result carries the table's spelling, not the caller's, so "StoreType" comes back as
// "storetype".
const AttributeInfo* FindAttribute(Entity entity, std::u16string_view name) noexcept {
  for (const AttributeInfo& info : AttributesOf(entity)) {
    if (zolhost::EqualsIgnoringAsciiCase(info.name, name)) return &info;
  }
  return nullptr;
}

}  // namespace zolcfg
