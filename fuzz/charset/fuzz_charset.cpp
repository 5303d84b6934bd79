// Feeds arbitrary bytes through every narrow/wide conversion. Malformed input may only ever end
// in the documented substitution or exception::InvalidSequence; valid UTF-8 must round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support/charset.h"
#include "support/exceptions.h"
#include "support/wide_string.h"

using namespace orv::plinth;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* locale : {"", "US-ASCII", "cp932"}) {
    const StringBase wide = NarrowToWide(bytes, locale);
    (void)WideToNarrow(wide.view(), locale);
  }

  // The same bytes read as UTF-16 code units (lone surrogates included).
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  for (const char* locale : {"", "US-ASCII", "cp932"}) (void)WideToNarrow(units, locale);
  const std::u16string decoded = Utf8ToUtf16(Utf16ToUtf8(units));
  if (decoded.size() != units.size()) std::abort();

  try {
    const std::u16string strict = Utf8ToUtf16(bytes);
    if (Utf16ToUtf8(strict) != bytes) std::abort();
  } catch (const exception::InvalidSequence&) {
  }
  return 0;
}
