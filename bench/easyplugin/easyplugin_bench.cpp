// Reading parameterization documents of a typical and of a large size, and loading a text the
// helper already holds.
#include <string>

#include <benchmark/benchmark.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "easyplugin/easy_plugin_helper.h"
#include "easyplugin/read_parameterization.h"

namespace {

// The driver initialises the XML platform once per process; so does this program.
struct XmlPlatform {
  XmlPlatform() { xercesc::XMLPlatformUtils::Initialize(); }
  ~XmlPlatform() { xercesc::XMLPlatformUtils::Terminate(); }
} const platform;

class CountingClient : public EasyPlugin::IParamSettingsClient {
 public:
  int64_t calls = 0;
  void SetLastExportTime(const DataCache::TimeStampDa&) override { ++calls; }
  void SetVersion(const orv::plinth::StringBase&) override { ++calls; }
  void SetEasyPluginName(const orv::plinth::StringBase&) override { ++calls; }
  void SetProgramLanguage(int32_t) override { ++calls; }
  void SetProgramFileName(const orv::plinth::StringBase&) override { ++calls; }
  void SetTemplateParameters(const std::vector<EasyPlugin::TemplateParamRec>& list) override {
    calls += static_cast<int64_t>(list.size());
  }
  void OnDocumentEnd() override { ++calls; }
};

// A document of about `bytes` bytes (UTF-16): the fixed values and as many parameters as fit.
orv::plinth::StringBase DocumentOfSize(size_t bytes) {
  std::u16string text =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<easypluginparameterization version=\"1.0\">\n"
      u"  <easypluginname>Demo reader</easypluginname>\n  "
      u"<programlanguage>VBScript</programlanguage>\n"
      u"  <programfilename>C:\\Plugins\\Demo\\reader.vby</programfilename>\n"
      u"  <lastexporttime>3000000000</lastexporttime>\n  <templateparameters>\n";
  const std::u16string end = u"  </templateparameters>\n</easypluginparameterization>\n";
  const std::u16string parameter =
      u"    <templateparameter plugininterpreted=\"false\"><name>Channel "
      u"group</name><type>%7</type>"
      u"<defaultvalue>1</defaultvalue><required>false</required></templateparameter>\n";
  while ((text.size() + parameter.size() + end.size()) * sizeof(char16_t) <= bytes)
    text += parameter;
  return orv::plinth::StringBase(text + end);
}

void ReadDocument(benchmark::State& state) {
  const orv::plinth::StringBase text = DocumentOfSize(static_cast<size_t>(state.range(0)));
  CountingClient client;
  for (auto _ : state) {
    if (EasyPlugin::ReadParameterization(text, client) != S_OK) state.SkipWithError("read failed");
  }
  benchmark::DoNotOptimize(client.calls);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.length() * 2);
}
BENCHMARK(ReadDocument)->Arg(2 << 10)->Arg(200 << 10)->Unit(benchmark::kMicrosecond);

// A text equal to the one loaded last is not parsed again.
void LoadSameTextAgain(benchmark::State& state) {
  const orv::plinth::StringBase text = DocumentOfSize(static_cast<size_t>(state.range(0)));
  EasyPlugin::EasyPluginHepler helper;
  helper.Load(text);
  for (auto _ : state) {
    helper.Load(text);
    benchmark::DoNotOptimize(helper.IsVBCrypt());
  }
}
BENCHMARK(LoadSameTextAgain)->Arg(2 << 10)->Arg(200 << 10)->Unit(benchmark::kMicrosecond);

}  // namespace
