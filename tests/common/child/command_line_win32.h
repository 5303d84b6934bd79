// Pieces that the Windows child processes and program runs share: UTF-8 to the wide form the
// system takes, and arguments quoted for a command line.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace zol::test {

// The wide form of UTF-8 text.
inline std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  return wide;
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged:
// backslashes are literal except before a quote, where they and the quote are escaped.
inline std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

}  // namespace zol::test
