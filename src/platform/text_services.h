// The system's text services: comparison without case by the user's collation, and narrow
// character sets. ICU does the work on POSIX systems (text_services_posix.cpp), the system's
// locale and code-page services on Windows (text_services_win32.cpp).
//
// Every function may be called from several threads at once. Lengths are the caller's to check:
// every text given here is shorter than 2^31 units or bytes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace zol::platform {

// A failure of a text service. On POSIX systems a lack of memory throws std::bad_alloc instead.
class TextServiceError : public std::exception {
 public:
  enum class Kind {
    NoCollator,  // no collator could be opened for the user's locale
    System,      // the service failed: `code` is the system's number for it
  };
  TextServiceError(Kind kind, long code, const char* name) noexcept
      : kind_(kind), code_(code), name_(name) {}
  Kind kind() const noexcept { return kind_; }
  // An ICU status on POSIX systems, a GetLastError value on Windows.
  long code() const noexcept { return code_; }
  // The name of `code` where the service has one (ICU's), else "".
  const char* what() const noexcept override { return name_; }

 private:
  Kind kind_;
  long code_;
  const char* name_;
};

// -1, 0 or 1: `a` against `b` by the collation of the user's default locale, case differences
// ignored (accents count). On POSIX systems the locale is taken from the process's environment and
// one collator, opened on first use, serves the whole process; a locale whose collation tells case
// apart at every strength (C/POSIX) is replaced by the root collation. Throws TextServiceError.
int CollateNoCase(std::u16string_view a, std::u16string_view b);

// The sort key of `text` under CollateNoCase: equal keys exactly for texts that compare equal.
// Throws TextServiceError (on Windows also for an empty text, which the system refuses).
std::string CollationKeyNoCase(std::u16string_view text);

// The narrow character sets the library converts. System is the system code page: UTF-8 on POSIX
// systems (kSystemCharsetIsUtf8), the ANSI code page of the system's locale on Windows.
enum class NarrowCharset { System, UsAscii, Cp932 };
#ifdef _WIN32
inline constexpr bool kSystemCharsetIsUtf8 = false;
#else
inline constexpr bool kSystemCharsetIsUtf8 = true;
#endif

// `text` in `charset` as UTF-16. Undecodable input becomes U+FFFD on POSIX systems, and what the
// code page's own conversion gives on Windows. Throws TextServiceError.
std::u16string DecodeNarrow(std::string_view text, NarrowCharset charset);

// `text` in `charset`. Characters the set lacks become '?' (on Windows after the code page's
// nearest match). Throws TextServiceError.
std::string EncodeNarrow(std::u16string_view text, NarrowCharset charset);

}  // namespace zol::platform
