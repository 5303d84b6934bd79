// UTF-8 paths and names at the environment's interface, UTF-16 towards the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace zol::platform {

// `text` as UTF-16; empty when it is not valid UTF-8 or holds a zero byte, so that a malformed
// path names no file rather than another one.
std::wstring WideFromUtf8(std::string_view text);
// `text` as UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf8FromWide(std::wstring_view text);
// The system's text for Windows error code `errorCode` (a GetLastError value) in UTF-8, in the
// user's language, up to its first line break; empty when the system has no text for it.
std::string SystemMessage(unsigned long errorCode);

// What a Windows error code means to the library's portable error numbers.
enum class SystemErrorMeaning { NotFound, Exists, AccessDenied, InvalidArgument, Other };
// The meaning of `errorCode` (a GetLastError value): the file and path not found, the name taken,
// access denied, an invalid parameter; Other for every other code.
SystemErrorMeaning MeaningOfSystemError(unsigned long errorCode);

}  // namespace zol::platform
