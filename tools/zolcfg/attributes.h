// The four entities and their attributes as zolcfg shows and changes them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace zolcfg {

enum class Entity { StoreType, Store, Filter, Manager };

// How an attribute's value travels.
enum class Shape {
  Text,      // one string
  Number,    // one 32-bit integer
  Relation,  // instance handles
  Bytes,     // a byte sequence (the icon)
};

// Whether and when import writes the attribute of a store type: the plug-in and its
// parameterization first, since the version and type of a script-based store type follow from
// them, then the others, and the protection last, so that it does not refuse the writes before it.
enum class Import { Never, First, Then, Last };

struct AttributeInfo {
  std::u16string_view name;
  Shape shape;
  Import import = Import::Never;
  // A relation to at most one instance, shown as that one (or null) rather than as a list.
  bool toOne = false;
};

// What zolcfg knows of one entity.
struct EntityInfo {
  Entity entity;
  std::u16string_view driverName;  // the name the driver binds
  const char* word;                // as the command line spells it
  const char* noun;                // as messages name it
  // Every attribute of the entity that has a value, in the order `show` lists them.
  std::span<const AttributeInfo> attributes;
};

// The four entities, in the order usage texts list them.
std::span<const EntityInfo> Entities() noexcept;
const EntityInfo& InfoOf(Entity entity) noexcept;
// The name the driver binds the entity by.
inline std::u16string_view EntityName(Entity entity) noexcept { return InfoOf(entity).driverName; }
// Every attribute of the entity that has a value, in the order `show` lists them.
inline std::span<const AttributeInfo> AttributesOf(Entity entity) noexcept {
  return InfoOf(entity).attributes;
}
// The attribute of that name (ASCII letters in any case), or null for a name zolcfg does not
// know; the driver still decides what such a name means.
const AttributeInfo* FindAttribute(Entity entity, std::u16string_view name) noexcept;

}  // namespace zolcfg
