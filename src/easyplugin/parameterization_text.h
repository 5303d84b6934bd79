// How the texts of a parameterization document's elements are read.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "easyplugin/template_param_rec.h"

namespace EasyPlugin {

// Language code of a `programlanguage` text: the first of "VBScript" (0), "Graphon" (1),
// "JavaScript" (2) and "Wizard" (3) that the text is the beginning of, compared case-sensitively
// (so "Jav" is 2 and "JavaScripts" matches nothing); 0 when none matches.
int32_t LanguageCode(std::u16string_view text);

// Reads a decimal integer the way the C runtime's wide-string-to-integer conversion in base 10
// does: leading white space and one sign are allowed, reading stops at the first character that is
// not an ASCII digit, no digits give 0, and a value beyond the range of Int saturates to its
// minimum or maximum.
template <class Int>
Int ReadDecimal(std::u16string_view text) {
  static_assert(std::numeric_limits<Int>::is_signed);
  constexpr std::u16string_view kBlanks = u" \t\n\v\f\r";
  size_t at = 0;
  while (at < text.size() && kBlanks.find(text[at]) != std::u16string_view::npos) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  // Accumulates towards the sign's side so that the minimum is reachable without overflow.
  constexpr Int kMin = std::numeric_limits<Int>::min();
  constexpr Int kMax = std::numeric_limits<Int>::max();
  Int value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    const Int digit = static_cast<Int>(text[at] - u'0');
    if (negative) {
      if (value < (kMin + digit) / 10) return kMin;
      value = static_cast<Int>(value * 10 - digit);
    } else {
      if (value > (kMax - digit) / 10) return kMax;
      value = static_cast<Int>(value * 10 + digit);
    }
  }
  return value;
}

// Sets `flag` for the text "true", clears it for "false" (both exact); any other text leaves it.
void ApplyTrueFalse(std::u16string_view text, bool& flag);

// Applies a `type` text to the parameter. For a plug-in interpreted parameter the text only
// becomes the plug-in type (type code 29). Otherwise: empty or "filename" is the file name type
// (required); "%n" is the type code n (required only while no default value has been read);
// anything else is a plug-in type of that name (type code 29, required).
void ApplyTypeText(std::u16string_view text, bool pluginInterpreted, TemplateParamRec& parameter);

}  // namespace EasyPlugin
