// The few COM pieces shared with the host: GUID, HRESULT values and IUnknown.
//
// Interfaces are abstract classes whose virtual functions, in declaration order, are the places
// of the interface's table. They declare no virtual destructor: an object goes away through its
// own Release (or belongs to whoever made it), never through `delete` on an interface pointer.
#pragma once

#include <cstdint>

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// 16-byte identifier in the usual field layout; its text form is
// {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]} in hexadecimal.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;

constexpr bool operator==(const GUID& a, const GUID& b) noexcept {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

static_assert(sizeof(GUID) == 16, "GUID layout");

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {
    0x00000000u, 0x0000u, 0x0000u, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
 public:
  // 0: on a supported identifier stores the object in *out, adds a reference and answers S_OK;
  // otherwise stores null and answers E_NOINTERFACE.
  virtual HRESULT QueryInterface(const IID* iid, void** out) = 0;
  // 1: adds a reference; answers the new count.
  virtual uint32_t AddRef() = 0;
  // 2: drops a reference, destroying the object at 0; answers the new count.
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};
