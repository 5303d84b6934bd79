// An entity that holds its application element and nothing else.
#pragma once

#include "model/entity_elem.h"

namespace DataCache {

// Binds a name of the host's model for which the driver has no entity class of its own: it
// counts and lists no instances and allows no changes, but its element can be asked for, so
// binding and persistent keys work for the name. It stands in for the store-type, file-filter and
// store-definition entities until their classes exist.
class ElementOnlyEntity final : public EntityElem {
 public:
  using EntityElem::EntityElem;
};

}  // namespace DataCache
