/*
 * Connects the host's model to the driver's entities: it declares the namespace, then for each
 * entity name asks the model for its element and registers a new entity holding that element in
 * the root.
 */
#include "model/model_binding.h"

#include <memory>

#include <zol/status.h>

#include "model/data_store_manager.h"
#include "model/entity_lookup.h"
#include "model/file_filter.h"
#include "model/host_texts.h"
#include "model/model_root.h"
#include "model/store_definition.h"
#include "model/store_type.h"

namespace DataCache {

namespace {
// The element the model answers for `name`; ErrEntityNotFound when it answers none, because
// every entity (the data store manager's instance from the start) needs its element.
zol::AppElement* ElementFor(zol::AppModel& model, const orv::plinth::StringBase& name) {
  zol::AppElement* element = model.ElementByName(HostView(name));
  if (element == nullptr) throw ErrEntityNotFound;
  return element;
}

// The extra arguments follow root and element in the Entity constructor. ElementFor throws before
// the entity is constructed, so a missing element registers nothing under that name.
template <class Entity, class... Extra>
void Bind(ModelRoot& root, zol::AppModel& model, std::u16string_view entityName, Extra... extra) {
  const orv::plinth::StringBase name(entityName);
  root.RegisterEntity(name, std::make_unique<Entity>(&root, ElementFor(model, name), extra...));
}
}  // namespace

void BindModel(ModelRoot& root, zol::AppModel* model, std::u16string_view namespaceOrigin) {
  if (model == nullptr) throw ErrNoModel;
  orv::plinth::StringBase uri(namespaceOrigin);
  uri.append(kModelNamespacePath);
  const orv::plinth::StringBase empty;
  model->DeclareNamespace(HostView(uri), HostView(empty));

  Bind<E_DATA_STORE_MANAGER>(root, *model, kDataStoreManagerEntity);
  Bind<E_FILE_FILTER_ZOL>(root, *model, kFileFilterEntity);
  Bind<E_STORE>(root, *model, kStoreDefinitionEntity);
  // Must come after the data store manager is registered, because that entity is looked up here
  // and passed to the store type's constructor.
  Bind<E_STORE_TYPE_ZOL>(root, *model, kStoreTypeEntity,
                         FindEntity<E_DATA_STORE_MANAGER>(root, kDataStoreManagerEntity));
}

}  // namespace DataCache
