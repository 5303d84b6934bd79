#include "support/utf8.h"

#include <algorithm>
#include <limits>

#include "platform/icu_common.h"

namespace zol::support {

using platform::Icu;
namespace {

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

std::u16string DecodeUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  std::u16string text;
  // ICU counts in int32_t; the engine never hands over a line that long, but a caller might.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) return text;
  // One UTF-8 byte never gives more than one UTF-16 unit.
  text.resize(bytes.size());
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  Icu().fromUtf8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, bytes.data(),
                        static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &error);
  text.resize(U_SUCCESS(error) ? static_cast<size_t>(length) : 0);
  return text;
}

bool IsUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return true;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  Icu().fromUtf8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  return error == U_BUFFER_OVERFLOW_ERROR || error == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(error);
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string bytes;
  if (IsAscii(text)) {
    bytes.resize(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](char16_t c) { return static_cast<char>(c); });
    return bytes;
  }
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 3)) return bytes;
  bytes.resize(text.size() * 3);
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  Icu().toUtf8WithSub(bytes.data(), static_cast<int32_t>(bytes.size()), &length, text.data(),
                      static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
  bytes.resize(U_SUCCESS(error) ? static_cast<size_t>(length) : 0);
  return bytes;
}

bool IsUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    const bool paired =
        c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (!paired) return false;
    ++i;
  }
  return true;
}

}  // namespace zol::support
