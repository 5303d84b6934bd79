// Modules (PE images) opened as data files: found like the loader finds them, never run.
#pragma once

#include <cstdint>
#include <string>

#include "pe/pe_resources.h"

namespace zol::pe {

// The file a module name stands for. A name holding a '/' is taken as it is. A bare name is
// looked for in the folder of this library, then in the executable's folder, then in each
// absolute folder of LD_LIBRARY_PATH; the current directory is never searched. Empty when not
// found (or `name` is empty).
std::string FindModuleFile(const std::string& name);

// Copies the resource (type, id) of module `name` (found by FindModuleFile) into `bytes`. False,
// with `bytes` empty, when the module cannot be found or read, is not a PE image, or lacks the
// resource. Images beyond 512 MiB are not read.
bool LoadModuleResource(const std::string& name, const ResourceType& type, uint16_t id, std::string& bytes);

// The product version of module `name` (see ReadProductVersion); empty when it has none.
std::u16string ModuleProductVersion(const std::string& name);

}  // namespace zol::pe
