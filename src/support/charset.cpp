#include "support/charset.h"

#include "support/exceptions.h"
#include "support/numeric_cast.h"
#include "support/utf8.h"

namespace orv::plinth {

std::u16string Utf8ToUtf16(std::string_view text) {
  NumericCast<int32_t>(text.size());
  if (!zol::support::IsUtf8(text)) throw exception::InvalidSequence();
  return zol::support::DecodeUtf8(text);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Narrow texts are counted in 32 bits, and the UTF-8 form takes three bytes per UTF-16 unit
  // at most.
  NumericCast<int32_t>(CheckedMultiply<size_t>(text.size(), 3));
  return zol::support::EncodeUtf8(text);
}

}  // namespace orv::plinth
