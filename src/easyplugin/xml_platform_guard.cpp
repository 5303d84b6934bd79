#include "easyplugin/xml_platform_guard.h"

#include <mutex>
#include <xercesc/util/PlatformUtils.hpp>

namespace EasyPlugin {
namespace {

// Constant-initialised and trivially destructible, so usable however late a guard ends.
constinit int32_t g_initializedGuards = 0;

// The lock of the counter, made on first use: not every C++ runtime can initialise a mutex as a
// constant (mingw-w64's over winpthreads cannot), and there it also has a destructor. Statics
// are destroyed in the reverse order of their making, so the library's guard, which locks it
// when it ends, is made after it (LibraryXmlPlatform).
std::mutex& Lock() noexcept {
  static std::mutex lock;
  return lock;
}

}  // namespace

void XmlPlatformGuard::Initialize() noexcept {
  std::lock_guard hold(Lock());
  if (initialized_) return;
  initialized_ = true;
  if (++g_initializedGuards == 1) {
    try {
      xercesc::XMLPlatformUtils::Initialize("en_US");
    } catch (...) {
      // XML exceptions and the parser's out-of-memory exception (not an XML exception) alike; the
      // reader reports its own failure when it finds the platform unusable.
    }
  }
}

void XmlPlatformGuard::Terminate() noexcept {
  std::lock_guard hold(Lock());
  if (!initialized_) return;
  initialized_ = false;
  if (--g_initializedGuards == 0) {
    try {
      xercesc::XMLPlatformUtils::Terminate();
    } catch (...) {
      // Nothing is left to clean up that the process could still use.
    }
  }
}

bool XmlPlatformGuard::initialized() const noexcept {
  std::lock_guard hold(Lock());
  return initialized_;
}

int32_t XmlPlatformGuard::InitializedGuards() noexcept {
  std::lock_guard hold(Lock());
  return g_initializedGuards;
}

XmlPlatformGuard& LibraryXmlPlatform() noexcept {
  Lock();
  // Destroyed when the library is unloaded (or the process exits), which terminates the platform.
  static XmlPlatformGuard guard;
  return guard;
}

}  // namespace EasyPlugin
