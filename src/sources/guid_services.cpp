#include "sources/guid_services.h"

#include <cstdint>

#include "sources/com_system.h"

namespace PlgCfg {

namespace {

constexpr size_t kTextLength = 38;

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

void GuidToBytes(const GUID& guid, uint8_t bytes[16]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(guid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(guid.Data2);
  bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(guid.Data3);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
}

GUID GuidFromBytes(const uint8_t bytes[16]) {
  GUID guid{};
  for (int i = 0; i < 4; ++i) guid.Data1 = (guid.Data1 << 8) | bytes[i];
  guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

HRESULT CLSIDFromString(std::u16string_view text, GUID* out) {
  if (!out || text.size() != kTextLength || text.front() != u'{' || text.back() != u'}')
    return kClassStringError;
  uint8_t bytes[16];
  size_t next = 0;
  for (size_t i = 1; i + 1 < kTextLength;) {
    if (IsGuidDashAt(i)) {
      if (text[i] != u'-') return kClassStringError;
      ++i;
      continue;
    }
    int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return kClassStringError;
    bytes[next++] = static_cast<uint8_t>((high << 4) | low);
    i += 2;
  }
  *out = GuidFromBytes(bytes);
  return S_OK;
}

HRESULT CLSIDFromProgID(zol::platform::Env& env, const StringBase& progId, GUID* out) {
  if (!out) return kClassStringError;
  const std::u16string_view text = progId.view();
  // A text only opened by a brace is no GUID text; it may still name a registered class.
  if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}') {
    return CLSIDFromString(text, out);
  }
  if (text.empty()) return kClassNotRegistered;
  return ClassOfProgId(env, progId, out);
}

}  // namespace PlgCfg
