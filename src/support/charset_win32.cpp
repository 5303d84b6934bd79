// The narrow character sets through the system's code pages; the system code page is the ANSI
// code page of the system's locale.
#include "support/charset.h"

#include <windows.h>

#include "support/exceptions.h"
#include "support/numeric_cast.h"
#include "support/win_error.h"

namespace orv::plinth {

namespace {

UINT CodePageOf(std::string_view locale) {
  if (locale.empty()) return CP_ACP;
  if (locale == "US-ASCII") return 20127;
  if (locale == "cp932") return 932;
  throw exception::InvalidLocale();
}

// Runs a two-pass conversion: measure with no room, then convert into a buffer of that size.
// `convert(out, room)` answers the length (0 on failure). The system refuses an empty input, so
// that never reaches it.
template <typename Out, typename Convert>
Out MeasureAndConvert(bool emptyInput, Convert convert) {
  Out out;
  if (emptyInput) return out;
  const int length = convert(nullptr, 0);
  if (length == 0) throw osdep::WinError(::GetLastError());
  out.resize(static_cast<size_t>(length));
  if (convert(out.data(), length) == 0) throw osdep::WinError(::GetLastError());
  return out;
}

}  // namespace

StringBase NarrowToWide(std::string_view text, std::string_view locale) {
  const UINT codePage = CodePageOf(locale);
  const int length = NumericCast<int>(text.size());
  return StringBase(MeasureAndConvert<std::u16string>(text.empty(), [&](char16_t* out, int room) {
    return ::MultiByteToWideChar(codePage, 0, text.data(), length, reinterpret_cast<wchar_t*>(out), room);
  }));
}

std::string WideToNarrow(std::u16string_view text, std::string_view locale) {
  const UINT codePage = CodePageOf(locale);
  const int length = NumericCast<int>(text.size());
  return MeasureAndConvert<std::string>(text.empty(), [&](char* out, int room) {
    return ::WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(text.data()), length, out,
                                 room, nullptr, nullptr);
  });
}

}  // namespace orv::plinth
