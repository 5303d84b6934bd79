// Feeds arbitrary bytes through every narrow/wide conversion. Malformed input may only ever end
// in the documented substitution or exception::InvalidSequence; valid UTF-8 must round-trip. The
// library's own UTF-8 codec and case folding must give exactly ICU's results.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "fuzz_require.h"
#include "support/case_fold.h"
#include "support/charset.h"
#include "support/exceptions.h"
#include "support/utf8.h"
#include "support/wide_string.h"

using namespace orv::plinth;

namespace {

std::u16string IcuDecode(std::string_view bytes) {
  std::u16string text(bytes.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &error);
  Require(U_SUCCESS(error));
  text.resize(static_cast<size_t>(length));
  return text;
}

bool IcuWellFormed(std::string_view bytes) {
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  return U_SUCCESS(error) || error == U_BUFFER_OVERFLOW_ERROR;
}

std::string IcuEncode(std::u16string_view text) {
  std::string bytes(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strToUTF8WithSub(bytes.data(), static_cast<int32_t>(bytes.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
  Require(U_SUCCESS(error));
  bytes.resize(static_cast<size_t>(length));
  return bytes;
}

std::u16string IcuFoldCase(std::u16string_view text) {
  std::u16string folded;
  for (size_t i = 0; i < text.size();) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* locale : {"", "US-ASCII", "cp932"}) {
    const StringBase wide = NarrowToWide(bytes, locale);
    (void)WideToNarrow(wide.view(), locale);
  }
  Require(zol::support::DecodeUtf8(bytes) == IcuDecode(bytes));
  Require(zol::support::IsUtf8(bytes) == IcuWellFormed(bytes));

  // The same bytes read as UTF-16 code units (lone surrogates included).
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  for (const char* locale : {"", "US-ASCII", "cp932"}) (void)WideToNarrow(units, locale);
  Require(zol::support::EncodeUtf8(units) == IcuEncode(units));
  Require(zol::support::FoldCase(units) == IcuFoldCase(units));
  const std::u16string decoded = Utf8ToUtf16(Utf16ToUtf8(units));
  Require(decoded.size() == units.size());

  try {
    const std::u16string strict = Utf8ToUtf16(bytes);
    Require(Utf16ToUtf8(strict) == bytes);
  } catch (const exception::InvalidSequence&) {
  }
  return 0;
}
