// The configuration driver object the host creates and addresses in every export.
#pragma once

#include <cstdint>

#include "driver/dispatch.h"
#include "driver/driver_ex.h"
#include "support/wide_string.h"

namespace PLUGIN {

// Owns the initialisation parameters given by SetParameter. Every operation that reports a
// status runs its whole body inside the status handler (DataCache::Guard), so a failure thrown
// below it ends in the caller's status and never leaves the operation.
class ToDriver : public DataCache::ToDriverExDa {
 public:
  // An object with empty parameters; writes 0 into *status (the export ignores `ignored`).
  ToDriver(void* ignored, int32_t* status);
  ~ToDriver() override;

  // Keeps a copy of the parameter text; nothing is parsed until Initialize. A null text is 26.
  void SetParameter(const zol::WideString* parameters, int32_t* status) override;
  // Answers a method request "<method><NAME>parameters</NAME></method>" in place (see
  // DcPluginLib::ToDispatch::HandleRequest): 1 when a registered method handled it, else 0. Runs
  // outside the status handler: only the method's own code reaches *status. A null request is 26.
  int32_t GetParameter(zol::WideString* request, int32_t* status) override;
  // 1 for the host function identifiers 0, 1, 2 and 6, else 0.
  int32_t DetermineSupportedFunctions(int32_t function) override;

  // Operations on the configuration model; this driver object has none yet and answers 61.
  void Initialize(int32_t* status) override;
  void LoadModel(zol::AppModel* model, void* ignored, int32_t mode, int32_t* status) override;
  void CountInstances(zol::AppElement* element, zol::Selection* selection, int32_t* count,
                      int32_t* status) override;
  void GetInstance(zol::AppElement* element, zol::Selection* selection, int32_t start,
                   int32_t maxCount, int32_t* position, zol::ValueSeq* handles,
                   int32_t* status) override;
  // No instance exists yet, so no handle names one: answers 0.
  int32_t IsInstanceIdValid(Handle* handle) override;
  void GetValues(Handle* handle, zol::AttrValues* values, int32_t* status) override;
  void CountValues(Handle* handle, zol::AppAttribute* attribute, int32_t* count,
                   int32_t* status) override;
  void GetPersistentInstanceKey(Handle* handle, zol::WideString* key, int32_t* status) override;
  void GetInstanceByPersistentInstanceKey(const zol::WideString* key, Handle** out,
                                          int32_t* status) override;

  // The parameter text last given to SetParameter.
  const orv::plinth::StringBase& parameters() const noexcept { return parameters_; }

 private:
  // The method "NiceDescriptionGet": the driver's display names (see WriteNiceDescription).
  int32_t NiceDescriptionGet(orv::plinth::StringBase& text);

  orv::plinth::StringBase parameters_;
  DcPluginLib::ToDispatch dispatch_;
};

}  // namespace PLUGIN
