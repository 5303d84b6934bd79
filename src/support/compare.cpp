/*
 * Compares names through the platform's collation service, rethrowing its failures as library
 * exceptions, and compares exactly by code unit without it.
 */
#include "support/compare.h"

#include "platform/text_services.h"
#include "support/numeric_cast.h"
#include "support/text_service_failure.h"

namespace orv::plinth {

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  NumericCast<int32_t>(a.size());
  NumericCast<int32_t>(b.size());
  try {
    return zol::platform::CollateNoCase(a, b);
  } catch (const zol::platform::TextServiceError& failure) {
    ThrowTextServiceFailure(failure);
  }
}

std::string NoCaseKey(std::u16string_view text) {
  NumericCast<int32_t>(text.size());
  try {
    return zol::platform::CollationKeyNoCase(text);
  } catch (const zol::platform::TextServiceError& failure) {
    ThrowTextServiceFailure(failure);
  }
}

int CompareCase(std::u16string_view a, std::u16string_view b) noexcept {
  const int result = a.compare(b);
  // Only the sign of compare is specified, so it is normalised: 5 gives 1 - 0 = 1, -3 gives 0 - 1
  // = -1.
  return (result > 0) - (result < 0);
}

}  // namespace orv::plinth
