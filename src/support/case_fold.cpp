#include "support/case_fold.h"

#include <unicode/utf16.h>

#include "platform/icu_common.h"

namespace zol::support {

using platform::Icu;

std::u16string FoldCaseUnicode(std::u16string_view text) {
  const auto fold = Icu().foldCase;
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    UChar32 folded = fold(c, U_FOLD_CASE_DEFAULT);
    if (U_IS_BMP(folded)) {
      out += static_cast<char16_t>(folded);
    } else {
      out += U16_LEAD(folded);
      out += U16_TRAIL(folded);
    }
  }
  return out;
}

}  // namespace zol::support
