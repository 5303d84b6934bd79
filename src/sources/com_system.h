// What guid_services.h does through the environment (com_env.cpp): new GUIDs, their text, the
// ProgID lookup; and the GUID byte order they share with guid_services.cpp.
#pragma once

#include <cstdint>

#include "sources/guid_services.h"

namespace PlgCfg {

// The 16 bytes of a GUID in text order: Data1, Data2, Data3 big-endian, then Data4.
void GuidToBytes(const GUID& guid, uint8_t bytes[16]);
GUID GuidFromBytes(const uint8_t bytes[16]);

// Whether position `index` of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" holds a dash.
constexpr bool IsGuidDashAt(size_t index) {
  return index == 9 || index == 14 || index == 19 || index == 24;
}

// The class registered for the ProgID `progId` (not empty, no GUID text): S_OK, or
// kClassNotRegistered with `out` unchanged.
HRESULT ClassOfProgId(zol::platform::Env& env, const StringBase& progId, GUID* out);

}  // namespace PlgCfg
