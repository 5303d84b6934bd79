// A parameterization client that writes down every call it receives.
#pragma once

#include <string>
#include <vector>

#include "easyplugin/param_settings_client.h"

namespace EasyPluginTest {

// Each call becomes one line: "time:<seconds>", "version:<text>", "name:<text>",
// "language:<code>", "file:<text>", "parameters:<count>" or "end" (texts in UTF-8). The records of
// the last SetTemplateParameters call are kept as copies.
class RecordingClient : public EasyPlugin::IParamSettingsClient {
 public:
  std::vector<std::string> calls;
  std::vector<EasyPlugin::TemplateParamRec> parameters;

  void SetLastExportTime(const DataCache::TimeStampDa& time) override {
    calls.push_back("time:" + std::to_string(time.WholeSeconds()));
  }
  void SetVersion(const orv::plinth::StringBase& version) override {
    calls.push_back("version:" + version.toUtf8());
  }
  void SetEasyPluginName(const orv::plinth::StringBase& name) override {
    calls.push_back("name:" + name.toUtf8());
  }
  void SetProgramLanguage(int32_t code) override {
    calls.push_back("language:" + std::to_string(code));
  }
  void SetProgramFileName(const orv::plinth::StringBase& fileName) override {
    calls.push_back("file:" + fileName.toUtf8());
  }
  void SetTemplateParameters(const std::vector<EasyPlugin::TemplateParamRec>& list) override {
    calls.push_back("parameters:" + std::to_string(list.size()));
    parameters = list;
  }
  void OnDocumentEnd() override { calls.push_back("end"); }
};

}  // namespace EasyPluginTest
