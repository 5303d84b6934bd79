// The states of the elements of a parameterization document.
#pragma once

#include <string_view>
#include <vector>

#include "easyplugin/param_settings_client.h"
#include "easyplugin/sax_state.h"
#include "easyplugin/template_param_rec.h"
#include "support/string_base.h"

namespace EasyPlugin {

// A state that reports to a client (not owned; it outlives the state).
class TagHandler : public ISAXStateImpl {
 public:
  explicit TagHandler(IParamSettingsClient& client) : client_(client) {}

 protected:
  IParamSettingsClient& client_;
};

// A reporting state that collects every piece of its element's text; the text is never reset, so
// a second element of the same kind reports both texts joined.
class TextTagHandler : public TagHandler {
 public:
  using TagHandler::TagHandler;
  void OnCharacters(std::u16string_view text) override { text_.append(text); }

 protected:
  orv::plinth::StringBase text_;
};

// `easypluginparameterization`: reports `version` at its start and the document's end at its end.
class RootTag : public TagHandler {
 public:
  explicit RootTag(IParamSettingsClient& client);
  void OnStart(xercesc::AttributeList& attributes) override;
  void OnEnd() override;
};

class EasyPluginNameTag : public TextTagHandler {
 public:
  using TextTagHandler::TextTagHandler;
  void OnEnd() override { client_.SetEasyPluginName(text_); }
};

// Reports the language code of each piece of text on its own.
class ProgramLanguageTag : public TagHandler {
 public:
  using TagHandler::TagHandler;
  void OnCharacters(std::u16string_view text) override;
};

class ProgramFileNameTag : public TextTagHandler {
 public:
  using TextTagHandler::TextTagHandler;
  void OnEnd() override { client_.SetProgramFileName(text_); }
};

// Reports the collected decimal seconds since 1904-01-01 00:00:00 as a time stamp.
class LastExportTimeTag : public TextTagHandler {
 public:
  using TextTagHandler::TextTagHandler;
  void OnEnd() override;
};

// `templateparameters`: gathers the parameters of its `templateparameter` children (of every
// occurrence of the element: the list is never emptied) and reports the whole list at its end.
class TemplateParametersTag : public ISAXState {
 public:
  explicit TemplateParametersTag(IParamSettingsClient& client) : client_(client) {}
  // A new parameter state for the exact name "templateparameter", otherwise null.
  ISAXState* GetChild(std::u16string_view name) override;
  void OnEnd() override { client_.SetTemplateParameters(parameters_); }
  // Appends a copy of the finished parameter.
  virtual void AddParameter(const TemplateParamRec& parameter) { parameters_.push_back(parameter); }

 private:
  IParamSettingsClient& client_;
  std::vector<TemplateParamRec> parameters_;
};

// `templateparameter`: builds one parameter and hands it to its list at the end. Made afresh,
// with fresh children, for every element.
class TemplateParameterTag : public ISAXStateImpl {
 public:
  // `list` holds the state on its stack below this one, so it outlives it.
  explicit TemplateParameterTag(TemplateParametersTag& list);
  // Reads the `plugininterpreted` attribute ("true" or "false" exactly).
  void OnStart(xercesc::AttributeList& attributes) override;
  void OnEnd() override { list_.AddParameter(parameter_); }

  TemplateParamRec& Parameter() noexcept { return parameter_; }
  bool IsPluginInterpreted() const noexcept { return pluginInterpreted_; }

 private:
  TemplateParamRec parameter_;
  TemplateParametersTag& list_;
  bool pluginInterpreted_ = false;
};

// Base of the children of `templateparameter`: they write into their parameter, which owns them.
class ParameterFieldTag : public ISAXStateImpl {
 public:
  explicit ParameterFieldTag(TemplateParameterTag& owner) : owner_(owner) {}

 protected:
  TemplateParameterTag& owner_;
};

// Collects all its text and makes it the parameter's name at the end.
class NameTag : public ParameterFieldTag {
 public:
  using ParameterFieldTag::ParameterFieldTag;
  void OnCharacters(std::u16string_view text) override { text_.append(text); }
  void OnEnd() override { owner_.Parameter().name = text_; }

 private:
  orv::plinth::StringBase text_;
};

// Each piece of text is a type text on its own.
class TypeTag : public ParameterFieldTag {
 public:
  using ParameterFieldTag::ParameterFieldTag;
  void OnCharacters(std::u16string_view text) override;
};

class RequiredTag : public ParameterFieldTag {
 public:
  using ParameterFieldTag::ParameterFieldTag;
  void OnCharacters(std::u16string_view text) override;
};

// Each piece of text replaces the default value.
class DefaultValueTag : public ParameterFieldTag {
 public:
  using ParameterFieldTag::ParameterFieldTag;
  void OnCharacters(std::u16string_view text) override;
};

// Each piece of text replaces the configuration file, for a plug-in interpreted parameter only.
class ConfigFileTag : public ParameterFieldTag {
 public:
  using ParameterFieldTag::ParameterFieldTag;
  void OnCharacters(std::u16string_view text) override;
};

}  // namespace EasyPlugin
