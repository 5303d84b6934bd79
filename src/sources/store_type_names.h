// Rules on store-type names and plug-in markers shared by the source manager and the records.
#pragma once

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// False for a name that is empty, blank or begins or ends with a blank (it would not read back as
// it is, and one with outer spaces would land in the section of the trimmed name), and for a name
// holding any of / ' . ; = + < > | [ ] " \ .
bool IsValidStoreTypeName(const StringBase& name);
// The failure cause (support/failure_cause.h) that a name IsValidStoreTypeName refuses records.
inline constexpr const char* kInvalidStoreTypeNameCause =
    "the name is blank, begins or ends with a blank, or holds one of / ' . ; = + < > | [ ] \" \\";

// The failure causes that the source manager and the records record for a store definition's
// name: a blank one, or one with blanks around it, and one another store definition has.
inline constexpr const char* kInexactStoreNameCause =
    "the name is blank or begins or ends with a blank";
inline constexpr const char* kStoreNameTakenCause = "another store has that name";

// Whether `name` is one of the reserved names "RM8x", "asciiFilter", "Excel" (any letter case).
bool IsReservedStoreTypeName(const StringBase& name);

// Whether a `PlugIn` value names the easy plug-in runtime: the whole value is "zlpEasy.dll" in any
// letter case.
bool IsEasyPlugInModule(const StringBase& plugIn);

// Makes `name` free for a new store-type section in `file`: answers false when it is reserved or
// the file has a complete section of that name (both `type` and `PlugIn` non-empty); an
// incomplete section of that name is deleted, and false is answered if it is still there. A
// false answer records its cause for the request (support/failure_cause.h).
bool ClaimStoreTypeName(zol::platform::Env& env, const StringBase& name, const StringBase& file);

}  // namespace PlgCfg
