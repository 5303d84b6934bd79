/*
 * Maps element texts to codes, flags and parameter fields without reporting bad input: unknown
 * text falls back to a default or leaves the old value.
 */
#include "easyplugin/parameterization_text.h"

#include <array>

namespace EasyPlugin {

int32_t LanguageCode(std::u16string_view text) {
  static constexpr std::array<std::u16string_view, 4> kKeywords = {u"VBScript", u"Graphon",
                                                                   u"JavaScript", u"Wizard"};
  for (size_t code = 0; code < kKeywords.size(); ++code) {
    // The keyword must begin with the text, not the reverse; empty text therefore matches the
    // first keyword and gives 0.
    if (kKeywords[code].starts_with(text)) return static_cast<int32_t>(code);
  }
  return 0;
}

void ApplyTrueFalse(std::u16string_view text, bool& flag) {
  if (text == u"true") {
    flag = true;
  } else if (text == u"false") {
    flag = false;
  }
}

void ApplyTypeText(std::u16string_view text, bool pluginInterpreted, TemplateParamRec& parameter) {
  parameter.typeCode = kFileNameTypeCode;
  if (pluginInterpreted) {
    parameter.pluginType = orv::plinth::StringBase(text);
    return;
  }
  if (text.empty() || text == u"filename") {
    parameter.typeName = orv::plinth::StringBase(u"filename");
    parameter.pluginType.clear();
    parameter.required = true;
  } else if (text.front() == u'%') {
    parameter.typeName = orv::plinth::StringBase(text);
    parameter.pluginType.clear();
    // "%12" gives 12, and a bare "%" gives 0.
    parameter.typeCode = ReadDecimal<int32_t>(text.substr(1));
    // Depends on element order: a default value read later does not clear this, and an earlier
    // `required` text is overwritten.
    parameter.required = parameter.defaultValue.empty();
  } else {
    parameter.typeName = orv::plinth::StringBase(text);
    parameter.pluginType = orv::plinth::StringBase(text);
    parameter.required = true;
  }
}

}  // namespace EasyPlugin
