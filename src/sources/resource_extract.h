// Copying a resource out of a module (opened as a data file, never run) into a file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "support/wide_string.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The module that carries the default store-types files, their resource type and numbers: 109 for
// a store-types file alone (and for an additional store-types file), 110 for a store-types file
// beside an additional one.
inline constexpr char16_t kDefaultStoreTypesModule[] = u"ombra.dll";
inline constexpr char16_t kDefaultStoreTypesResourceType[] = u"initfile";
inline constexpr int32_t kDefaultStoreTypesResource = 109;
inline constexpr int32_t kDefaultStoreTypesBesideAdditionalResource = 110;

// Reads resource `number` (its low 16 bits) of type `type` (a name, or "#n" for the numbered type
// n) of module `module` (a path, or a bare name searched like a library) into `bytes`. False, with
// `bytes` empty, when the module cannot be read or the resource is missing; `unreadable` (may be
// null) then tells a module that is there but could not be read whole (see
// zol::pe::LoadModuleResource).
bool LoadResource(zol::platform::Env& env, const StringBase& module, int32_t number, const StringBase& type,
                  std::string& bytes, bool* unreadable = nullptr);

// Writes the resource (as LoadResource finds it) into a new file "VXA......" (mode 0600) in the
// temporary folder and answers its path; empty on any failure, in which case no new file is left
// behind. `notWritten` (may be null) tells a resource that was read but could not be put into a
// temporary file (the folder is full or not writable, or its name is not UTF-8) from one that is
// not there.
StringBase ExtractResourceToTempFile(zol::platform::Env& env, const StringBase& module, int32_t number, const StringBase& type,
                                     bool* notWritten = nullptr);

// Removes a file made by ExtractResourceToTempFile; false when it is still there.
bool RemoveExtractedFile(zol::platform::Env& env, const StringBase& path);

}  // namespace PlgCfg
