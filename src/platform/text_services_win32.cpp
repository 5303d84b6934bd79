// The text services through the system's locale comparison and code pages.
#include "platform/text_services.h"

#include <windows.h>

namespace zol::platform {

namespace {

[[noreturn]] void ThrowSystemFailure() {
  throw TextServiceError(TextServiceError::Kind::System, static_cast<long>(::GetLastError()), "");
}

// The system's view of a text: never a null pointer, which it refuses even with length 0.
const wchar_t* SystemText(std::u16string_view text) {
  return text.empty() ? L"" : reinterpret_cast<const wchar_t*>(text.data());
}

UINT CodePageOf(NarrowCharset charset) {
  switch (charset) {
    case NarrowCharset::System:
      return CP_ACP;
    case NarrowCharset::UsAscii:
      return 20127;
    case NarrowCharset::Cp932:
      return 932;
  }
  return CP_ACP;
}

// Runs a two-pass conversion: measure with no room, then convert into a buffer of that size.
// `convert(out, room)` answers the length (0 on failure). The system refuses an empty input, so
// that never reaches it.
template <typename Out, typename Convert>
Out MeasureAndConvert(bool emptyInput, Convert convert) {
  Out out;
  if (emptyInput) return out;
  const int length = convert(nullptr, 0);
  if (length == 0) ThrowSystemFailure();
  out.resize(static_cast<size_t>(length));
  if (convert(out.data(), length) == 0) ThrowSystemFailure();
  return out;
}

}  // namespace

int CollateNoCase(std::u16string_view a, std::u16string_view b) {
  const int result = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, SystemText(a),
                                       static_cast<int>(a.size()), SystemText(b),
                                       static_cast<int>(b.size()), nullptr, nullptr, 0);
  // Only invalid arguments fail; an arbitrary answer would corrupt ordered maps.
  if (result == 0) ThrowSystemFailure();
  // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3.
  return result - CSTR_EQUAL;
}

std::string CollationKeyNoCase(std::u16string_view text) {
  // The sort key of the same locale and flags as CollateNoCase: equal keys are equal texts.
  const int length = static_cast<int>(text.size());
  const int needed = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE,
                                     SystemText(text), length, nullptr, 0, nullptr, nullptr, 0);
  if (needed <= 0) ThrowSystemFailure();
  std::string key(static_cast<std::size_t>(needed), '\0');
  if (::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, SystemText(text),
                      length, reinterpret_cast<LPWSTR>(key.data()), needed, nullptr, nullptr,
                      0) != needed)
    ThrowSystemFailure();
  return key;
}

std::u16string DecodeNarrow(std::string_view text, NarrowCharset charset) {
  const UINT codePage = CodePageOf(charset);
  const int length = static_cast<int>(text.size());
  return MeasureAndConvert<std::u16string>(text.empty(), [&](char16_t* out, int room) {
    return ::MultiByteToWideChar(codePage, 0, text.data(), length, reinterpret_cast<wchar_t*>(out),
                                 room);
  });
}

std::string EncodeNarrow(std::u16string_view text, NarrowCharset charset) {
  const UINT codePage = CodePageOf(charset);
  const int length = static_cast<int>(text.size());
  return MeasureAndConvert<std::string>(text.empty(), [&](char* out, int room) {
    return ::WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(text.data()), length,
                                 out, room, nullptr, nullptr);
  });
}

}  // namespace zol::platform
