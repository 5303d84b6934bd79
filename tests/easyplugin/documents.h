// Small parameterization documents for the tests, and reading them with a recording client.
#pragma once

#include <string>
#include <string_view>

#include "easyplugin/read_parameterization.h"
#include "recording_client.h"

namespace EasyPluginTest {

inline constexpr std::u16string_view kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// `body` inside the root element, after the XML declaration.
inline std::u16string Document(std::u16string_view body) {
  return std::u16string(kDeclaration) + u"<easypluginparameterization>" + std::u16string(body) +
         u"</easypluginparameterization>";
}

// `parameter` as the content of one `templateparameter` element (with `attributes` in its tag).
inline std::u16string ParameterDocument(std::u16string_view parameter,
                                        std::u16string_view attributes = {}) {
  return Document(u"<templateparameters><templateparameter" + std::u16string(attributes) + u">" +
                  std::u16string(parameter) + u"</templateparameter></templateparameters>");
}

struct ReadOutcome {
  HRESULT result;
  RecordingClient client;
};

inline ReadOutcome Read(std::u16string_view text) {
  ReadOutcome outcome{E_FAIL, {}};
  outcome.result = EasyPlugin::ReadParameterization(orv::plinth::StringBase(text), outcome.client);
  return outcome;
}

}  // namespace EasyPluginTest
