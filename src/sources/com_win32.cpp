// New GUIDs, their text and ProgIDs from the system's COM library (ole32).
#include "sources/com_system.h"

#include <new>

#include <zol/task_memory.h>

// ole32's functions, declared over the library's own GUID and HRESULT, which have the system's
// layout: <objbase.h> would declare both types a second time. The environment is then not asked:
// the system has its own random source and registry.
extern "C" {
__declspec(dllimport) HRESULT __stdcall CoCreateGuid(GUID* out);
__declspec(dllimport) HRESULT __stdcall StringFromCLSID(const GUID& clsid, char16_t** text);
__declspec(dllimport) HRESULT __stdcall CLSIDFromProgID(const char16_t* progId, GUID* out);
}

namespace PlgCfg {

HRESULT CoCreateGuid(zol::platform::Env&, GUID* out) {
  GUID created{};
  if (!out || ::CoCreateGuid(&created) != S_OK) return E_FAIL;
  *out = created;
  return S_OK;
}

StringBase StringFromCLSID(const GUID& clsid) {
  char16_t* text = nullptr;
  // Its only failure is a lack of memory for the text.
  if (::StringFromCLSID(clsid, &text) != S_OK || text == nullptr) throw std::bad_alloc();
  struct Freed {
    char16_t* text;
    ~Freed() { zol::TaskFree(text); }
  } freed{text};
  return StringBase(text);
}

HRESULT ClassOfProgId(zol::platform::Env&, const StringBase& progId, GUID* out) {
  GUID found{};
  if (::CLSIDFromProgID(progId.c_str(), &found) != S_OK) return kClassNotRegistered;
  *out = found;
  return S_OK;
}

}  // namespace PlgCfg
