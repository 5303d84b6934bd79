#include "driver/xml_platform_guard.h"

#include <mutex>
#include <xercesc/util/PlatformUtils.hpp>

namespace DataCache {
namespace {

// Both are constant-initialised and trivially destructible, so they are usable from the
// destructor of the library's guard however late it runs at unload.
constinit std::mutex g_lock;
constinit int32_t g_initializedGuards = 0;

// Destroyed when the library is unloaded (or the process exits), which terminates the platform.
XmlPlatformGuard g_libraryGuard;

}  // namespace

void XmlPlatformGuard::Initialize() noexcept {
  std::lock_guard hold(g_lock);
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
  std::lock_guard hold(g_lock);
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
  std::lock_guard hold(g_lock);
  return initialized_;
}

int32_t XmlPlatformGuard::InitializedGuards() noexcept {
  std::lock_guard hold(g_lock);
  return g_initializedGuards;
}

XmlPlatformGuard& LibraryXmlPlatform() noexcept { return g_libraryGuard; }

}  // namespace DataCache
