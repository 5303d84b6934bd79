// The initial values of a CreateInstance call, built the way a host builds them: one attribute and
// one request per value, kept alive for as long as the call needs them.
#pragma once

#include <zol/instance_handle.h>
#include <zolhost/requests.h>

#include <memory>
#include <string>
#include <vector>

namespace zoltest {

// One initial value: a text, or a handle when `handle` is set.
struct InitialValue {
  std::u16string name;
  std::u16string text;
  DataCache::IPluginInstanceDa* handle = nullptr;
};

class InitialValueRequests {
 public:
  explicit InitialValueRequests(const std::vector<InitialValue>& values) {
    for (const InitialValue& value : values) {
      attributes_.push_back(std::make_unique<zolhost::Attribute>(value.name));
      requests_.push_back(std::make_unique<zolhost::Request>(attributes_.back().get()));
      if (value.handle != nullptr) {
        requests_.back()->SetHandles({value.handle});
      } else {
        requests_.back()->SetStrings({value.text});
      }
      set_.Add(value.name, requests_.back()->get());
    }
  }

  zolhost::InitialValueSet& set() { return set_; }

 private:
  std::vector<std::unique_ptr<zolhost::Attribute>> attributes_;
  std::vector<std::unique_ptr<zolhost::Request>> requests_;
  zolhost::InitialValueSet set_;
};

}  // namespace zoltest
