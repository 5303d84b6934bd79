// The instance handle: how one instance of the model reaches the host.
#pragma once

#include <cstdint>

#include <zol/com.h>
#include <zol/instance_handle.h>

#include "support/string_base.h"

namespace DataCache {

class InstElem;

// A reference-counted handle naming one instance by its address and its entity name. It owns its
// two strings only: the instance may go away while the host still holds the handle, which is why
// the handle also records the instance's serial number. The model accepts a handle only while the
// instance at its address is still one of its entity's and carries that serial (LiveInstanceOf on
// the model root), so an instance created later at the same address is never reached through it.
//
// Operations called by the host do not throw, except GetHostPointer, which throws
// ErrNoHostPointer (82) when no host pointer is attached.
class ToIPluginInstanceImp final : public IPluginInstanceDa {
 public:
  using String = orv::plinth::StringBase;

  // A new handle for `instance` with a count of 1; element name and entity name are both the name
  // of the instance's application element (ErrEntityNotFound, 31, when it has none). Allocation
  // failure throws std::bad_alloc, which the request's status guard reports as 81.
  static ToIPluginInstanceImp* Create(InstElem& instance);
  // The handle behind `handle` when this library made it; null for null or another object.
  static const ToIPluginInstanceImp* Of(IPluginInstanceDa* handle) noexcept;

  HRESULT QueryInterface(const IID* iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // Null when `out` is null or ill-formed or the text cannot be copied (out then stays as it was).
  zol::WideString* GetElementName(zol::WideString* out) override;
  void* GetInstanceElement() override;
  // Null when `out` is null or ill-formed or the text cannot be copied (out then stays as it was).
  zol::WideString* GetEntityName(zol::WideString* out) override;
  void* GetHostPointer() override;
  // 0 done; ErrNullPointer (26) for a null or unreadable name, ErrOutOfMemory (81) when it
  // cannot be copied (the name then stays as it was).
  int32_t SetElementName(const zol::WideString* name) override;
  void* PeekHostPointer() override;
  void SetHostPointer(void* pointer) override;
  // Same instance element, same entity name (case-sensitive), equal host pointers where both have
  // one; the two must also have been made for the same instance, not for two instances that
  // happened to share an address. False for null and for objects this library did not make.
  bool IsEqual(IPluginInstanceDa* other) override;

  const String& EntityName() const noexcept { return entityName_; }
  InstElem* Instance() const noexcept { return instance_; }
  // Whether `instance`, a live instance at this handle's address, is the one the handle was made
  // for.
  bool WasMadeFor(const InstElem& instance) const noexcept;

 private:
  ToIPluginInstanceImp(const String& name, InstElem& instance);
  ~ToIPluginInstanceImp() = default;

  String elementName_;
  String entityName_;
  InstElem* instance_;
  void* hostPointer_ = nullptr;
  uint32_t referenceCount_ = 1;
  uint64_t instanceSerial_;
};

}  // namespace DataCache
