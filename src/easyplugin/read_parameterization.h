// Reading a parameterization document.
#pragma once

#include <zol/com.h>

#include "easyplugin/param_settings_client.h"
#include "support/string_base.h"

namespace EasyPlugin {

// Reads the parameterization document `text` and reports its values to `client` as they are met.
// Answers S_OK, or E_FAIL for a text that is not a well-formed document (or breaks its internal
// DTD, or names an external DTD or entity); values reported before a failure stand. A document
// whose root element is not exactly `easypluginparameterization` reports nothing and answers S_OK.
// The XML platform must be initialised.
HRESULT ReadParameterization(const orv::plinth::StringBase& text, IParamSettingsClient& client);

}  // namespace EasyPlugin
