// Reads arbitrary bytes as a parameterization document (pairs of bytes as UTF-16 code units,
// an odd last byte dropped) and then through the helper, whose time text is formatted as well.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "easyplugin/easy_plugin_helper.h"
#include "easyplugin/read_parameterization.h"
#include "recording_client.h"

// The XML platform is initialised once for the process, as the driver does.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  const orv::plinth::StringBase text(units.data(), static_cast<orv::plinth::StringBase::size_type>(units.size()));

  EasyPluginTest::RecordingClient client;
  const HRESULT result = EasyPlugin::ReadParameterization(text, client);
  if (result != S_OK && result != E_FAIL) __builtin_trap();

  EasyPlugin::EasyPluginHepler helper;
  helper.Load(text);
  (void)helper.GetLastExportTimeText();
  return 0;
}
