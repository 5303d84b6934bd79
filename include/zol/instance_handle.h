// The instance handle: how the driver hands one instance of its model to the host.
#pragma once

#include <zol/com.h>
#include <zol/wide_string.h>

#include <cstdint>

namespace DataCache {

// {BAC3C832-D227-4055-810B-0AF6B9D93933}
inline constexpr IID IID_IPluginInstanceDa = {
    0xBAC3C832u, 0xD227u, 0x4055u, {0x81, 0x0B, 0x0A, 0xF6, 0xB9, 0xD9, 0x39, 0x33}};

// Implemented by the driver; reference-counted, created with a count of 1 and owned by the host
// once handed out. A handle may outlive its instance (the driver then rejects it with status 34)
// but must not be passed to a driver object that was destroyed. Strings passed in as `out` must
// be constructed (a zero-terminated buffer from the task allocator of zol/task_memory.h, or all
// three pointers null); the driver replaces their text, growing the buffer with TaskRealloc.
class IPluginInstanceDa : public IUnknown {
 public:
  // 0-2 (IUnknown): QueryInterface answers for IID_IPluginInstanceDa and IID_IUnknown.
  // 3: copies the element name into *out and answers out.
  virtual zol::WideString* GetElementName(zol::WideString* out) = 0;
  // 4: the driver's instance object (opaque to the host).
  virtual void* GetInstanceElement() = 0;
  // 5: copies the entity name into *out and answers out.
  virtual zol::WideString* GetEntityName(zol::WideString* out) = 0;
  // 6: the attached host pointer; throws DataCache::ErrNoHostPointer (a cErrCodeDa) when none is.
  virtual void* GetHostPointer() = 0;
  // 7: replaces the element name (the entity name stays); answers 0.
  virtual int32_t SetElementName(const zol::WideString* name) = 0;
  // 8: the attached host pointer, or null.
  virtual void* PeekHostPointer() = 0;
  // 9: attaches a host pointer (null detaches); the handle does not own it.
  virtual void SetHostPointer(void* pointer) = 0;
  // 10: true when both handles name the same instance with the same entity name (compared
  // case-sensitively) and, where both carry a host pointer, the host pointers are equal.
  virtual bool IsEqual(IPluginInstanceDa* other) = 0;

 protected:
  ~IPluginInstanceDa() = default;
};

}  // namespace DataCache
