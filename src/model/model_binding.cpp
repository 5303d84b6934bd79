#include "model/model_binding.h"

#include <memory>

#include <zol/status.h>

#include "model/data_store_manager.h"
#include "model/element_only_entity.h"
#include "model/host_texts.h"
#include "model/model_root.h"

namespace DataCache {

namespace {
// The element the model answers for `name`; ErrEntityNotFound when it answers none, because
// every entity (the data store manager's instance from the start) needs its element.
zol::AppElement* ElementFor(zol::AppModel& model, const orv::plinth::StringBase& name) {
  zol::AppElement* element = model.ElementByName(HostView(name));
  if (element == nullptr) throw ErrEntityNotFound;
  return element;
}

template <class Entity>
void Bind(ModelRoot& root, zol::AppModel& model, std::u16string_view entityName) {
  const orv::plinth::StringBase name(entityName);
  root.RegisterEntity(name, std::make_unique<Entity>(&root, ElementFor(model, name)));
}
}  // namespace

void BindModel(ModelRoot& root, zol::AppModel* model, std::u16string_view namespaceOrigin) {
  if (model == nullptr) throw ErrNoModel;
  orv::plinth::StringBase uri(namespaceOrigin);
  uri.append(kModelNamespacePath);
  const orv::plinth::StringBase empty;
  model->DeclareNamespace(HostView(uri), HostView(empty));

  Bind<E_DATA_STORE_MANAGER>(root, *model, u"data_store_manager");
  Bind<ElementOnlyEntity>(root, *model, u"file_filter");
  Bind<ElementOnlyEntity>(root, *model, u"store_definition");
  // The store-type entity will be given the data store manager entity bound first.
  Bind<ElementOnlyEntity>(root, *model, u"store_type");
}

}  // namespace DataCache
