// Modules (PE images) opened as data files: found like the loader finds them, never run.
#pragma once

#include <cstdint>
#include <string>

#include "pe/pe_resources.h"
#include "platform/env.h"

namespace zol::pe {

// Copies the resource (type, id) of module `name` (found by Env::FindModule) into `bytes`. False,
// with `bytes` empty, when the module cannot be found or read, is not a PE image, or lacks the
// resource. Images beyond 512 MiB are not read.
bool LoadModuleResource(platform::Env& env, const std::string& name, const ResourceType& type,
                        uint16_t id, std::string& bytes);

// The product version of module `name` (see ReadProductVersion); empty when it has none.
std::u16string ModuleProductVersion(platform::Env& env, const std::string& name);

}  // namespace zol::pe
