// Finding the configuration entities by their bound names.
#pragma once

#include <string_view>

#include "model/model_root.h"

namespace DataCache {

inline constexpr std::u16string_view kDataStoreManagerEntity = u"data_store_manager";
inline constexpr std::u16string_view kFileFilterEntity = u"file_filter";
inline constexpr std::u16string_view kStoreDefinitionEntity = u"store_definition";
inline constexpr std::u16string_view kStoreTypeEntity = u"store_type";

// The entity registered under `name` when it is of class `Entity`; null otherwise (nothing
// registered under the name, or an entity of another class).
template <class Entity>
Entity* FindEntity(ModelRoot& root, std::u16string_view name) {
  return dynamic_cast<Entity*>(&root.LookupEntity(name));
}

}  // namespace DataCache
