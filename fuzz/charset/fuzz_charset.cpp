// Feeds arbitrary bytes through every narrow/wide conversion. Malformed input may only ever end
// in the documented substitution or exception::InvalidSequence; valid UTF-8 must round-trip. The
// library's own UTF-8 codec and case folding must give exactly ICU's results.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "icu_reference.h"
#include "support/case_fold.h"
#include "support/charset.h"
#include "support/exceptions.h"
#include "support/utf8.h"
#include "support/string_base.h"

using namespace orv::plinth;

using zol::test::IcuDecode;
using zol::test::IcuEncode;
using zol::test::IcuFoldCase;
using zol::test::IcuWellFormed;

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
