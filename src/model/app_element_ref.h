// A counted reference to one of the host's application elements.
#pragma once

#include <zol/host_interfaces.h>

namespace DataCache {

// Holds one reference to an element: AddRef when taken, Release when dropped. Null holds nothing.
class AppElementRef {
 public:
  explicit AppElementRef(zol::AppElement* element) noexcept : element_(element) {
    if (element_ != nullptr) element_->AddRef();
  }
  AppElementRef(const AppElementRef&) = delete;
  AppElementRef& operator=(const AppElementRef&) = delete;
  ~AppElementRef() {
    if (element_ != nullptr) element_->Release();
  }

  zol::AppElement* get() const noexcept { return element_; }

 private:
  zol::AppElement* element_;
};

}  // namespace DataCache
