// Resource references: the `DefaultCfg` and `Icon` values of a store type, which name a file
// directly or a resource inside a module.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/env.h"
#include "sources/resource_extract.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The parts of a reference: leading tabs, blanks and double quotes are skipped; the path runs to
// the next double quote (or to the end, so an unquoted path may hold blanks but has no resource
// part); after the closing quote, past blanks and tabs, the resource part is a type name (one
// word) and a decimal number, read as a signed 32-bit number (saturating).
struct ResourceReference {
  StringBase path;
  struct Part {
    StringBase type;
    int32_t number = 0;
  };
  std::optional<Part> resource;  // none when absent or without its number
};
ResourceReference ParseResourceReference(std::u16string_view reference);

// The file `reference` stands for, for a store type with bin path `binPath`: its path is found
// with ResolvePlugInFile; when that file has `wantedExtension` (such as ".stp", compared without
// regard to case) it is the answer. Otherwise the file is taken as a module and the resource part
// is copied out of it to a new temporary file, which becomes `tempFile` and whose path is the
// answer. Empty (and `tempFile` empty) when nothing is found or the copy fails; `notExtracted`
// (may be null) is set when it was the copy that failed: the resource is there, but no temporary
// file could be made of it. Whatever `tempFile` held before is removed.
StringBase ResolveResourceReference(zol::platform::Env& env, const StringBase& reference,
                                    std::u16string_view wantedExtension, const StringBase& binPath,
                                    const StringBase& storeTypeName, ExtractedFile& tempFile,
                                    bool* notExtracted = nullptr);

}  // namespace PlgCfg
