// CompareNoCase by the system's locale comparison.
#include "support/compare.h"

#include <windows.h>

#include "support/numeric_cast.h"
#include "support/win_error.h"

namespace orv::plinth {

namespace {

// The system's view of a text: never a null pointer, which it refuses even with length 0.
const wchar_t* SystemText(std::u16string_view text) {
  return text.empty() ? L"" : reinterpret_cast<const wchar_t*>(text.data());
}

}  // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const int lengthA = NumericCast<int>(a.size());
  const int lengthB = NumericCast<int>(b.size());
  const int result = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, SystemText(a), lengthA,
                                       SystemText(b), lengthB, nullptr, nullptr, 0);
  // Only invalid arguments fail; an arbitrary answer would corrupt ordered maps.
  if (result == 0) throw osdep::WinError(::GetLastError());
  // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3.
  return result - CSTR_EQUAL;
}

std::string NoCaseKey(std::u16string_view text) {
  // The sort key of the same locale and flags as CompareNoCase: equal keys are equal texts.
  const int length = NumericCast<int>(text.size());
  const int needed = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, SystemText(text),
                                     length, nullptr, 0, nullptr, nullptr, 0);
  if (needed <= 0) throw osdep::WinError(::GetLastError());
  std::string key(static_cast<std::size_t>(needed), '\0');
  if (::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, SystemText(text), length,
                      reinterpret_cast<LPWSTR>(key.data()), needed, nullptr, nullptr, 0) != needed)
    throw osdep::WinError(::GetLastError());
  return key;
}

}  // namespace orv::plinth
