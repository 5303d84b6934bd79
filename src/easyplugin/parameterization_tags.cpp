/*
 * Turns the element events of a parameterization document into calls on the client. The root state
 * makes its children once, so text and parameters gathered in them carry over when an element
 * repeats, whereas each `templateparameter` gets a fresh state. The children of that state write
 * straight into its record, which is copied into the list when the element ends.
 */
#include "easyplugin/parameterization_tags.h"

#include "easyplugin/parameterization_text.h"
#include "values/time_stamp.h"

namespace EasyPlugin {
RootTag::RootTag(IParamSettingsClient& client) : TagHandler(client) {
  RegisterNew<EasyPluginNameTag>(u"easypluginname", client);
  RegisterNew<ProgramLanguageTag>(u"programlanguage", client);
  RegisterNew<ProgramFileNameTag>(u"programfilename", client);
  RegisterNew<LastExportTimeTag>(u"lastexporttime", client);
  RegisterNew<TemplateParametersTag>(u"templateparameters", client);
}

void RootTag::OnStart(xercesc::AttributeList& attributes) {
  if (const char16_t* version = attributes.getValue(u"version")) {
    client_.SetVersion(orv::plinth::StringBase(version));
  }
}

void RootTag::OnEnd() { client_.OnDocumentEnd(); }

void ProgramLanguageTag::OnCharacters(std::u16string_view text) {
  client_.SetProgramLanguage(LanguageCode(text));
}

void LastExportTimeTag::OnEnd() {
  // Reading stops at the first non-digit, so "86400.5" counts as 86400 seconds, one day; text
  // without digits gives 0.
  client_.SetLastExportTime(
      DataCache::TimeStampDa::FromSeconds(ReadDecimal<int64_t>(text_.view())));
}

ISAXState* TemplateParametersTag::GetChild(std::u16string_view name) {
  if (name != u"templateparameter") return nullptr;
  // Gives up the reference the new state starts with, so the caller must adopt it or the state
  // leaks.
  return MakeState<TemplateParameterTag>(*this).release();
}

TemplateParameterTag::TemplateParameterTag(TemplateParametersTag& list) : list_(list) {
  RegisterNew<NameTag>(u"name", *this);
  RegisterNew<TypeTag>(u"type", *this);
  RegisterNew<RequiredTag>(u"required", *this);
  RegisterNew<DefaultValueTag>(u"defaultvalue", *this);
  RegisterNew<ConfigFileTag>(u"configfile", *this);
}

// Runs before any child element starts, so the flag is settled when the type and configuration
// file texts consult it.
void TemplateParameterTag::OnStart(xercesc::AttributeList& attributes) {
  if (const char16_t* value = attributes.getValue(u"plugininterpreted")) {
    ApplyTrueFalse(value, pluginInterpreted_);
  }
}

void TypeTag::OnCharacters(std::u16string_view text) {
  ApplyTypeText(text, owner_.IsPluginInterpreted(), owner_.Parameter());
}

void RequiredTag::OnCharacters(std::u16string_view text) {
  ApplyTrueFalse(text, owner_.Parameter().required);
}

void DefaultValueTag::OnCharacters(std::u16string_view text) {
  owner_.Parameter().defaultValue = orv::plinth::StringBase(text);
}

void ConfigFileTag::OnCharacters(std::u16string_view text) {
  if (owner_.IsPluginInterpreted()) owner_.Parameter().configFile = orv::plinth::StringBase(text);
}

}  // namespace EasyPlugin
