// The driver framework's base class: default answers for the operations a driver may leave out.
#pragma once

#include "driver/plugin_interface.h"

namespace DataCache {

// Defaults write 61 (ErrNotImplemented) and touch no other argument; GetParameter also empties
// the request. DetermineSupportedFilterOp answers 0, SetDefaults writes 0, Refresh does nothing.
class ToDriverExDa : public IPluginInterfaceDa {
 public:
  int32_t GetParameter(zol::WideString* request, int32_t* status) noexcept override;
  void SaveModel(void* ignored1, void* ignored2, int32_t mode, int32_t* status) noexcept override;
  int32_t DetermineSupportedFilterOp(int32_t operation) noexcept override;
  void SetDefaults(void* ignored1, void* ignored2, int32_t* status) noexcept override;
  void CreateInstance(Handle** out, void* ignored, zol::AppElement* element,
                      zol::InitialValues* initialValues, int32_t* status) noexcept override;
  void MakeExtern(Handle* handle, zol::ValueIterator* iterator, int32_t* status) noexcept override;
  void MakeIntern(Handle* handle, int32_t count, zol::AttrValues** requests,
                  int32_t* status) noexcept override;
  void DeleteInstance(Handle* handle, int32_t* status) noexcept override;
  void SetValues(Handle* handle, zol::AttrValues* values, int32_t* status) noexcept override;
  void SetChannelLength(Handle* handle, zol::AppAttribute* attribute, uint32_t length,
                        int32_t* status) noexcept override;
  void InsertInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                       uint32_t count, int32_t* status) noexcept override;
  void DeleteInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                       uint32_t count, int32_t* status) noexcept override;
  void Refresh() noexcept override;
  void SwitchLoggingOff(void* ignored, int32_t* status) noexcept override;
  void SetLoggingParameters(void* ignored, int32_t* status) noexcept override;
};

}  // namespace DataCache
