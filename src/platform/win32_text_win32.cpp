/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into messages and portable
 * meanings. A failed conversion comes back as an empty string, which a caller cannot tell from the
 * result for empty input. Message text is fetched and trimmed as UTF-16 and goes through the same
 * UTF-8 conversion last.
 */
#include "platform/win32_text.h"

#include <windows.h>

#include <climits>

namespace zol::platform {

std::wstring WideFromUtf8(std::string_view text) {
  // The API takes lengths as int, so a size beyond INT_MAX would not survive the cast below.
  if (text.empty() || text.size() > INT_MAX || text.find('\0') != std::string_view::npos) return {};
  const int size = static_cast<int>(text.size());
  // Without an output buffer the call only counts units; MB_ERR_INVALID_CHARS makes it answer 0
  // for malformed bytes instead of substituting characters.
  const int units =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<size_t>(units), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units) !=
      units)
    return {};
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string narrow(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

std::string SystemMessage(unsigned long errorCode) {
  wchar_t text[512] = {};
  // Placeholders such as %1 stay in the text, since no arguments are passed to fill them. A failed
  // call gives length 0 and so an empty result.
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       errorCode, 0, text, sizeof text / sizeof text[0], nullptr);
  std::wstring_view message(text, length);
  message = message.substr(0, message.find_first_of(L"\r\n"));
  while (!message.empty() && message.back() == L' ') message.remove_suffix(1);
  return Utf8FromWide(message);
}

SystemErrorMeaning MeaningOfSystemError(unsigned long errorCode) {
  switch (static_cast<DWORD>(errorCode)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return SystemErrorMeaning::NotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return SystemErrorMeaning::Exists;
    case ERROR_ACCESS_DENIED:
      return SystemErrorMeaning::AccessDenied;
    case ERROR_INVALID_PARAMETER:
      return SystemErrorMeaning::InvalidArgument;
    default:
      return SystemErrorMeaning::Other;
  }
}

}  // namespace zol::platform
