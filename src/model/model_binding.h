// Binding the host's application model to the configuration entities, and saving the model.
#pragma once

#include <string_view>

#include <zol/host_interfaces.h>

class ModelRoot;

namespace DataCache {

// Scheme and host of the namespace the configuration model is declared under; the path after it
// is fixed (kModelNamespacePath). The ".invalid" domain can never name a real host.
inline constexpr std::u16string_view kDefaultModelNamespaceOrigin = u"http://zol.invalid";
inline constexpr std::u16string_view kModelNamespacePath = u"/DataModels/ZOL/Config/1_0";

// Declares the namespace origin + path on the model, then binds, in this order,
// "data_store_manager", "file_filter", "store_definition" and "store_type": each entity holds the
// element the model answers for its name and is registered in `root`. A null model is
// ErrNoModel (64); a name the model answers with no element is ErrEntityNotFound (31); a name
// registered already is ErrDuplicateEntity (42). A failure ends the binding: entities registered
// before stay, the failing one is destroyed, later ones are not made.
void BindModel(ModelRoot& root, zol::AppModel* model,
               std::u16string_view namespaceOrigin = kDefaultModelNamespaceOrigin);

}  // namespace DataCache
