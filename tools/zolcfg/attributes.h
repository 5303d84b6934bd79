// The attributes of the four entities as zolcfg shows and changes them.
#pragma once

#include <span>
#include <string_view>

#include "session.h"

namespace zolcfg {

// How an attribute's value travels.
enum class Shape {
  Text,      // one string
  Number,    // one 32-bit integer
  Relation,  // instance handles
  Bytes,     // a byte sequence (the icon)
};

struct AttributeInfo {
  std::u16string_view name;
  Shape shape;
  // A relation to at most one instance, shown as that one (or null) rather than as a list.
  bool toOne = false;
};

// Every attribute of the entity that has a value, in the order `show` lists them.
std::span<const AttributeInfo> AttributesOf(Entity entity) noexcept;
// The attribute of that name (ASCII letters in any case), or null for a name zolcfg does not
// know; the driver still decides what such a name means.
const AttributeInfo* FindAttribute(Entity entity, std::u16string_view name) noexcept;

}  // namespace zolcfg
