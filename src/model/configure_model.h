// Configuring a new model root from the host's initialisation parameters.
#pragma once

#include <string_view>

#include "sources/source_manager.h"

class ModelRoot;

namespace DataCache {

using SourceManagerFactory = PlgCfg::iSourceManager* (*)(zol::platform::Env& env);

// Reads the tagged parameter string `parameters` into `root`: creates the source manager with
// `createSourceManager` on the root's environment and hands it to the root (ErrNoConfiguration, 62,
// when none is made), then requires the elements "store_types" and "stores" (62 without either; the
// manager stays). Sets both storage kinds to the INI file (store types first), then the settings
// store-types file, additional store-types file, stores file and bin path (absent ones as empty
// texts), then host major, minor and update when given. The root's environment flag is set when
// "env" reads as the decimal number 97 (leading digits count), clear otherwise.
void ConfigureModel(ModelRoot& root, std::u16string_view parameters,
                    SourceManagerFactory createSourceManager = &PlgCfg::CreateSourceManager);

}  // namespace DataCache
