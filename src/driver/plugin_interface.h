// The driver object's table of operations, called by the exports in this order.
#pragma once

#include <zol/host_interfaces.h>
#include <zol/instance_handle.h>
#include <zol/values.h>
#include <zol/wide_string.h>

#include <cstdint>

namespace DataCache {

// Arguments are those of the exports (see <zol/exports.h>) without the driver. No exception
// leaves an operation: those with a status report failures through it and leave it as they found
// it on success, so that an export only forwards to its operation.
class IPluginInterfaceDa {
 public:
  using Handle = IPluginInstanceDa;

  virtual ~IPluginInterfaceDa();
  virtual void Initialize(int32_t* status) noexcept = 0;
  virtual void SetParameter(const zol::WideString* parameters, int32_t* status) noexcept = 0;
  virtual int32_t GetParameter(zol::WideString* request, int32_t* status) noexcept = 0;
  virtual void LoadModel(zol::AppModel* model, void* ignored, int32_t mode,
                         int32_t* status) noexcept = 0;
  virtual void SaveModel(void* ignored1, void* ignored2, int32_t mode,
                         int32_t* status) noexcept = 0;
  // Answers 1 when the filter operation is supported, else 0.
  virtual int32_t DetermineSupportedFilterOp(int32_t operation) noexcept = 0;
  // Answers 1 when the host function is supported, else 0.
  virtual int32_t DetermineSupportedFunctions(int32_t function) noexcept = 0;
  virtual void SetDefaults(void* ignored1, void* ignored2, int32_t* status) noexcept = 0;
  virtual void CountInstances(zol::AppElement* element, zol::Selection* selection, int32_t* count,
                              int32_t* status) noexcept = 0;
  virtual void GetInstance(zol::AppElement* element, zol::Selection* selection, int32_t start,
                           int32_t maxCount, int32_t* position, zol::ValueSeq* handles,
                           int32_t* status) noexcept = 0;
  virtual void CreateInstance(Handle** out, void* ignored, zol::AppElement* element,
                              zol::InitialValues* initialValues, int32_t* status) noexcept = 0;
  virtual void MakeExtern(Handle* handle, zol::ValueIterator* iterator,
                          int32_t* status) noexcept = 0;
  virtual void MakeIntern(Handle* handle, int32_t count, zol::AttrValues** requests,
                          int32_t* status) noexcept = 0;
  virtual void DeleteInstance(Handle* handle, int32_t* status) noexcept = 0;
  // Answers 1 when the handle's instance still exists, else 0; reports no status.
  virtual int32_t IsInstanceIdValid(Handle* handle) noexcept = 0;
  virtual void GetValues(Handle* handle, zol::AttrValues* values, int32_t* status) noexcept = 0;
  virtual void SetValues(Handle* handle, zol::AttrValues* values, int32_t* status) noexcept = 0;
  virtual void CountValues(Handle* handle, zol::AppAttribute* attribute, int32_t* count,
                           int32_t* status) noexcept = 0;
  virtual void SetChannelLength(Handle* handle, zol::AppAttribute* attribute, uint32_t length,
                                int32_t* status) noexcept = 0;
  virtual void InsertInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                               uint32_t count, int32_t* status) noexcept = 0;
  virtual void DeleteInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                               uint32_t count, int32_t* status) noexcept = 0;
  // Reports no status.
  virtual void Refresh() noexcept = 0;
  virtual void GetPersistentInstanceKey(Handle* handle, zol::WideString* key,
                                        int32_t* status) noexcept = 0;
  virtual void GetInstanceByPersistentInstanceKey(const zol::WideString* key, Handle** out,
                                                  int32_t* status) noexcept = 0;
  virtual void SwitchLoggingOff(void* ignored, int32_t* status) noexcept = 0;
  virtual void SetLoggingParameters(void* ignored, int32_t* status) noexcept = 0;
  // Not available to any driver of this interface: writes 1 (ErrNotAvailable), outputs untouched.
  virtual void GetPluginDescription(void* output1, void* output2, int32_t* status) noexcept;
  virtual void GetPluginFullFilePath(void* output, int32_t* status) noexcept;
};

}  // namespace DataCache
