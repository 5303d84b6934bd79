// Process-wide set-up of the XML parser platform.
#pragma once

#include <cstdint>

namespace EasyPlugin {

// One guard initialises the parser platform at most once and undoes that on Terminate or
// destruction. A process-wide counter of initialised guards, under a process-wide lock, makes
// the first initialising guard set the platform up and the last terminating one tear it down.
// Whatever the parser throws during either step is swallowed.
class XmlPlatformGuard {
 public:
  XmlPlatformGuard() = default;
  XmlPlatformGuard(const XmlPlatformGuard&) = delete;
  XmlPlatformGuard& operator=(const XmlPlatformGuard&) = delete;
  ~XmlPlatformGuard() { Terminate(); }

  void Initialize() noexcept;
  void Terminate() noexcept;
  bool initialized() const noexcept;

  // Guards that are initialised right now, across the process.
  static int32_t InitializedGuards() noexcept;

 private:
  bool initialized_ = false;
};

// The library's own guard: initialised when the first parameterization document is read (setting
// the platform up costs about a millisecond, which a request that reads no such document need
// not pay) and ended when the library is unloaded.
XmlPlatformGuard& LibraryXmlPlatform() noexcept;

}  // namespace EasyPlugin
