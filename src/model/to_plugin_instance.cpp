#include "model/to_plugin_instance.h"

#include <zol/status.h>

#include "model/host_texts.h"
#include "model/inst_elem.h"
#include "values/string_element.h"

namespace DataCache {

namespace {
// Replaces the text of the host's constructed string; null when that fails.
zol::WideString* CopyInto(zol::WideString* out, const orv::plinth::StringBase& text) noexcept {
  if (out == nullptr || !IsWellFormedString(*out)) return nullptr;
  try {
    orv::plinth::StringBase::fromHost(*out) = text;
    return out;
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

ToIPluginInstanceImp::ToIPluginInstanceImp(const String& name, InstElem& instance)
    : elementName_(name),
      entityName_(name),
      instance_(&instance),
      instanceSerial_(instance.Serial()) {}

ToIPluginInstanceImp* ToIPluginInstanceImp::Create(InstElem& instance) {
  return new ToIPluginInstanceImp(ElementName(*instance.GetApplicationElement()), instance);
}

const ToIPluginInstanceImp* ToIPluginInstanceImp::Of(IPluginInstanceDa* handle) noexcept {
  return dynamic_cast<const ToIPluginInstanceImp*>(handle);
}

HRESULT ToIPluginInstanceImp::QueryInterface(const IID* iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (iid == nullptr || !(*iid == IID_IPluginInstanceDa || *iid == IID_IUnknown))
    return E_NOINTERFACE;
  *out = static_cast<IPluginInstanceDa*>(this);
  AddRef();
  return S_OK;
}

uint32_t ToIPluginInstanceImp::AddRef() { return ++referenceCount_; }

uint32_t ToIPluginInstanceImp::Release() {
  if (--referenceCount_ != 0) return referenceCount_;
  delete this;
  return 0;
}

zol::WideString* ToIPluginInstanceImp::GetElementName(zol::WideString* out) {
  return CopyInto(out, elementName_);
}

void* ToIPluginInstanceImp::GetInstanceElement() { return instance_; }

zol::WideString* ToIPluginInstanceImp::GetEntityName(zol::WideString* out) {
  return CopyInto(out, entityName_);
}

void* ToIPluginInstanceImp::GetHostPointer() {
  if (hostPointer_ == nullptr) throw ErrNoHostPointer;
  return hostPointer_;
}

int32_t ToIPluginInstanceImp::SetElementName(const zol::WideString* name) {
  if (name == nullptr || !IsReadableString(*name)) return ErrNullPointer;
  try {
    elementName_ = String::fromHost(*name);
    return Ok;
  } catch (...) {
    return ErrOutOfMemory;
  }
}

void* ToIPluginInstanceImp::PeekHostPointer() { return hostPointer_; }

void ToIPluginInstanceImp::SetHostPointer(void* pointer) { hostPointer_ = pointer; }

bool ToIPluginInstanceImp::IsEqual(IPluginInstanceDa* other) {
  // Every handle the host holds was made by this library; any other object names nothing here.
  const ToIPluginInstanceImp* own = Of(other);
  if (own == nullptr || own->instance_ != instance_ || own->instanceSerial_ != instanceSerial_ ||
      own->entityName_.compare(entityName_) != 0) {
    return false;
  }
  return hostPointer_ == nullptr || own->hostPointer_ == nullptr ||
         hostPointer_ == own->hostPointer_;
}

bool ToIPluginInstanceImp::WasMadeFor(const InstElem& instance) const noexcept {
  return &instance == instance_ && instance.Serial() == instanceSerial_;
}

}  // namespace DataCache
