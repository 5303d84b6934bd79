// The XML platform for the easy-plugin tests, with watches on what the parser touches.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace EasyPluginTest {

// What the XML platform did since the last Reset(): every file it opened and every network
// location it was asked for (which it refuses), and the most memory it held at once.
struct XmlPlatformWatch {
  std::vector<std::string> openedFiles;
  std::vector<std::string> networkRequests;
  size_t bytesInUse = 0;
  size_t peakBytes = 0;
  size_t bytesAtReset = 0;

  void Reset();
  // The most memory the parser held at once since the last Reset(), above what it held then.
  size_t PeakSinceReset() const { return peakBytes - bytesAtReset; }
};

// The watch of the platform that the test environment has initialised.
XmlPlatformWatch& Watch();

}  // namespace EasyPluginTest
