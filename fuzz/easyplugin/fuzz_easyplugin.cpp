// Reads arbitrary bytes as a parameterization document (pairs of bytes as UTF-16 code units,
// an odd last byte dropped) and then through the helper, whose time text is formatted as well.
// The reader must never open what a document names: two canary files, an external DTD defining
// the entity "leak" and an external entity's text, both expanding to a marker, lie at fixed paths
// that the seeds and the dictionary (fuzz_easyplugin.dict) name; the marker must never arrive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "easyplugin/easy_plugin_helper.h"
#include "easyplugin/read_parameterization.h"
#include "recording_client.h"

namespace {

constexpr const char* kMarker = "ZOLLEAKED";

}  // namespace

// The XML platform is initialised once for the process, as the driver does.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  std::ofstream("/tmp/zol-fuzz-canary.dtd") << "<!ENTITY leak \"" << kMarker << "\">\n";
  std::ofstream("/tmp/zol-fuzz-canary.txt") << kMarker;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  const orv::plinth::StringBase text(units.data(),
                                     static_cast<orv::plinth::StringBase::size_type>(units.size()));

  EasyPluginTest::RecordingClient client;
  const HRESULT result = EasyPlugin::ReadParameterization(text, client);
  if (result != S_OK && result != E_FAIL) __builtin_trap();
  for (const std::string& call : client.calls) {
    if (call.find(kMarker) != std::string::npos) {
      std::fprintf(stderr, "an external file was read: %s\n", call.c_str());
      std::abort();
    }
  }

  EasyPlugin::EasyPluginHepler helper;
  helper.Load(text);
  (void)helper.GetLastExportTimeText();
  return 0;
}
