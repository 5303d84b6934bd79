// ICU's own UTF-8 conversions and case folding, which the library's codec and folding table must
// agree with: the reference of the agreement tests and of the charset fuzz target. A failure of
// ICU itself throws.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zol::test {

inline void RequireIcu(UErrorCode error) {
  if (U_FAILURE(error)) throw std::runtime_error(u_errorName(error));
}

// ICU's decoding, U+FFFD for every maximal ill-formed subpart.
inline std::u16string IcuDecode(std::string_view bytes) {
  std::u16string text(bytes.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &error);
  RequireIcu(error);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// ICU's strict decoding: whether it accepts the bytes.
inline bool IcuWellFormed(std::string_view bytes) {
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  return U_SUCCESS(error) || error == U_BUFFER_OVERFLOW_ERROR;
}

// ICU's encoding, U+FFFD for a lone surrogate.
inline std::string IcuEncode(std::u16string_view text) {
  std::string bytes(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strToUTF8WithSub(bytes.data(), static_cast<int32_t>(bytes.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
  RequireIcu(error);
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

// ICU's simple case folding, code point by code point (lone surrogates kept).
inline std::u16string IcuFoldCase(std::u16string_view text) {
  std::u16string folded;
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (U_IS_BMP(c)) {
      folded += static_cast<char16_t>(c);
    } else {
      folded += U16_LEAD(c);
      folded += U16_TRAIL(c);
    }
  }
  return folded;
}

}  // namespace zol::test
