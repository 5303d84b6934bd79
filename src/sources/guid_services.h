// The COM pieces the configuration sources use: new GUIDs, their registry text form, and class
// identifiers named by a ProgID.
#pragma once

#include <string_view>

#include <zol/com.h>

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// Results of a failed conversion: a malformed GUID text, a ProgID the registry does not know.
inline constexpr HRESULT kClassStringError = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154u);

// A new random (version 4) GUID into `out`: S_OK, or E_FAIL (out unchanged) when the random
// source of `env` cannot be read.
HRESULT CoCreateGuid(zol::platform::Env& env, GUID* out);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
StringBase StringFromCLSID(const GUID& clsid);

// The GUID of a text in the form above (hexadecimal digits in any case); S_OK or
// kClassStringError (out unchanged).
HRESULT CLSIDFromString(std::u16string_view text, GUID* out);

// A text that starts with "{" and ends with "}" is read as a GUID (CLSIDFromString). Any other
// text is a ProgID, whose class is the default value of HKEY_CLASSES_ROOT\<ProgID>\CLSID, read as
// a GUID: from the registry of `env` (on Windows the system's, unless `env` keeps its own).
// S_OK, or kClassStringError / kClassNotRegistered with `out` unchanged.
HRESULT CLSIDFromProgID(zol::platform::Env& env, const StringBase& progId, GUID* out);

}  // namespace PlgCfg
