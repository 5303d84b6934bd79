#include "attributes.h"

#include <zolhost/strings.h>

namespace zolcfg {

namespace {

// "scriptfile" reports what the last reading of "version" or "type" loaded, so it comes after
// them.
constexpr AttributeInfo kStoreType[] = {
    {u"name", Shape::Text},
    {u"version", Shape::Text},
    {u"type", Shape::Text},
    {u"description", Shape::Text},
    {u"alias", Shape::Text},
    {u"filepath", Shape::Text},
    {u"defaultconfiguration", Shape::Text},
    {u"iconfile", Shape::Text},
    {u"icon", Shape::Bytes},
    {u"helpfile", Shape::Text},
    {u"helpid", Shape::Text},
    {u"guifilepath", Shape::Text},
    {u"guiprogid", Shape::Text},
    {u"guiclsid", Shape::Text},
    {u"easypluginparam", Shape::Text},
    {u"scriptfile", Shape::Text},
    {u"importsupported", Shape::Text},
    {u"exportsupported", Shape::Text},
    {u"caching", Shape::Text},
    {u"filtercasesensitive", Shape::Text},
    {u"system", Shape::Text},
    {u"protected", Shape::Text},
    {u"editmode", Shape::Text},
    {u"refcount", Shape::Number},
    {u"model", Shape::Text},
    {u"manager", Shape::Relation, true},
    {u"filefilters", Shape::Relation},
    {u"defaultfilefilter", Shape::Relation, true},
    {u"storedefinitions", Shape::Relation},
};

constexpr AttributeInfo kStore[] = {
    {u"name", Shape::Text},
    {u"storetype", Shape::Relation, true},
    {u"parameter", Shape::Text},
    {u"protected", Shape::Text},
};

constexpr AttributeInfo kFilter[] = {
    {u"description", Shape::Text}, {u"extension", Shape::Text},     {u"userdefined", Shape::Text},
    {u"protected", Shape::Text},   {u"storetype", Shape::Relation, true},
};

constexpr AttributeInfo kManager[] = {
    {u"name", Shape::Text},
    {u"version", Shape::Text},
    {u"description", Shape::Text},
    {u"storetypes", Shape::Relation},
};

}  // namespace

std::span<const AttributeInfo> AttributesOf(Entity entity) noexcept {
  switch (entity) {
    case Entity::StoreType:
      return kStoreType;
    case Entity::Store:
      return kStore;
    case Entity::Filter:
      return kFilter;
    case Entity::Manager:
      return kManager;
  }
  return {};
}

const AttributeInfo* FindAttribute(Entity entity, std::u16string_view name) noexcept {
  for (const AttributeInfo& info : AttributesOf(entity)) {
    if (zolhost::EqualsIgnoringAsciiCase(info.name, name)) return &info;
  }
  return nullptr;
}

}  // namespace zolcfg
