/*
 * Builds a fresh tree of states for each call, so no collected text or parameter carries over
 * between documents.
 */
#include "easyplugin/read_parameterization.h"

#include "easyplugin/parameterization_tags.h"
#include "easyplugin/parse_from_string.h"

namespace EasyPlugin {

HRESULT ReadParameterization(const orv::plinth::StringBase& text, IParamSettingsClient& client) {
  const StateRef root = MakeState<RootTag>(client);
  return ParseFromString(text, u"easypluginparameterization", root.get());
}

}  // namespace EasyPlugin
