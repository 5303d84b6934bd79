// New GUIDs from the environment's random source, their text, and ProgIDs looked up in the
// environment's registry.
#include "sources/com_system.h"

#include <string>

#include "registry/reg_key.h"
#include "support/exceptions.h"

namespace PlgCfg {

// Fills a GUID from 16 random bytes, of which 6 bits are then fixed. `*out` is written only on
// success; a null `out` fails before any random bytes are drawn.
HRESULT CoCreateGuid(zol::platform::Env& env, GUID* out) {
  uint8_t bytes[16];
  if (!out || !env.FillRandom(bytes, sizeof bytes)) return E_FAIL;
  // The low four bits stay random: AB becomes 4B. In byte 8 the low six do: FF becomes BF.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  *out = GuidFromBytes(bytes);
  return S_OK;
}

StringBase StringFromCLSID(const GUID& clsid) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  uint8_t bytes[16];
  GuidToBytes(clsid, bytes);
  std::u16string text(u"{");
  for (uint8_t byte : bytes) {
    // The position asked about is the length so far, which counts the opening brace.
    if (IsGuidDashAt(text.size())) text += u'-';
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  text += u'}';
  return StringBase(std::u16string_view(text));
}

HRESULT ClassOfProgId(zol::platform::Env& env, const StringBase& progId, GUID* out) {
  StringBase classText;
  try {
    // The empty last argument replaces RegKey's default prefix, so the path starts directly at the
    // classes root.
    orv::plinth::RegKey key(env, orv::plinth::RegKey::ClassesRoot, progId + u"\\CLSID", true, false,
                            StringBase());
    // The empty name selects the key's default value. A missing key, a missing value and a value
    // that is not a string all end in the same answer below.
    classText = key.ReadString(StringBase());
  } catch (const orv::plinth::exception::Exception&) {
    return kClassNotRegistered;
  }
  return CLSIDFromString(classText.view(), out) == S_OK ? S_OK : kClassNotRegistered;
}

}  // namespace PlgCfg
