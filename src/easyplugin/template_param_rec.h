// One template parameter of a parameterization document.
#pragma once

#include <cstdint>

#include "support/string_base.h"

namespace EasyPlugin {

// The type code of a parameter whose type is the file name type ("filename").
inline constexpr int32_t kFileNameTypeCode = 29;

// The values of one `templateparameter` element, with the values it has before any child element
// has been read. Copies are deep.
struct TemplateParamRec {
  orv::plinth::StringBase name;
  int32_t typeCode = kFileNameTypeCode;
  orv::plinth::StringBase typeName;
  bool required = true;
  orv::plinth::StringBase defaultValue;
  orv::plinth::StringBase pluginType;
  orv::plinth::StringBase configFile;
};

}  // namespace EasyPlugin
