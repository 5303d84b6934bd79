// The library's exported functions: each checks the driver pointer and forwards to one operation
// of the driver object, which reports its own failures (no exception leaves an operation).
#include <zol/exports.h>

#include <type_traits>

#include "driver/driver_init.h"
#include "driver/driver_object.h"
#include "driver/report_status.h"

namespace {

using DataCache::IPluginInterfaceDa;
using DataCache::ReportStatus;
using Handle = DataCache::IPluginInstanceDa;

// Runs `call` on the driver object behind `driver` and answers its result. A null driver pointer
// is 65 (there is no object to run on), with a value-initialised result.
template <class Call>
auto Forward(zol::Driver* driver, int32_t* st, Call&& call) noexcept {
  if (driver == nullptr) {
    ReportStatus(st, DataCache::ErrInvalidState);
    return std::invoke_result_t<Call, IPluginInterfaceDa&>();
  }
  return call(*reinterpret_cast<IPluginInterfaceDa*>(driver));
}

}  // namespace

extern "C" {

// DataCache::DriverInit is noexcept and answers its code as a result, so no Guard is needed. The
// status is written on success too, as 0.
void ZOL_102_DriverInit(void** hostModule, int16_t mode, int32_t* st) {
  ReportStatus(st, DataCache::DriverInit(zol::platform::Env::Default(), hostModule, mode));
}

void ZOL_102_CreateDriverObject(zol::Driver** out, int32_t* st) {
  if (out == nullptr) {
    ReportStatus(st, DataCache::ErrNullPointer);
    return;
  }
  *out =
      reinterpret_cast<zol::Driver*>(DataCache::NewDriverObject(zol::platform::Env::Default(), st));
}

// The interface's virtual destructor lets this delete destroy the whole driver object. A null
// driver does nothing, as delete ignores null.
void ZOL_102_DeleteDriverObject(zol::Driver* driver) {
  delete reinterpret_cast<IPluginInterfaceDa*>(driver);
}

// The operation and Guard share st: a code the operation writes stays, unless it then throws and
// the exception's code replaces it. Forward itself writes nothing on success, so a host should set
// the status to 0 before the call.
void ZOL_102_Initialize(zol::Driver* driver, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.Initialize(st); });
}

void ZOL_102_SetParameter(zol::Driver* driver, const zol::WideString* parameters, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.SetParameter(parameters, st); });
}

// A result of 0 can also mean failure, since Guard answers 0 when the driver is null or the call
// throws; the status has to be read as well.
int32_t ZOL_102_GetParameter(zol::Driver* driver, zol::WideString* request, int32_t* st) {
  return Forward(driver, st, [&](IPluginInterfaceDa& d) { return d.GetParameter(request, st); });
}

void ZOL_102_LoadModel(zol::Driver* driver, zol::AppModel* model, void* ignored, int32_t mode,
                       int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.LoadModel(model, ignored, mode, st); });
}

void ZOL_102_SaveModel(zol::Driver* driver, void* ignored1, void* ignored2, int32_t mode,
                       int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.SaveModel(ignored1, ignored2, mode, st); });
}

void ZOL_102_DetermineSupportedFilterOp(zol::Driver* driver, const int32_t* operation,
                                        int32_t* supported, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) {
    if (operation == nullptr || supported == nullptr) {
      ReportStatus(st, DataCache::ErrNullPointer);
      return;
    }
    *supported = d.DetermineSupportedFilterOp(*operation);
    ReportStatus(st, DataCache::Ok);
  });
}

void ZOL_102_DetermineSupportedFunctions(zol::Driver* driver, const int32_t* function,
                                         int32_t* supported, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) {
    if (function == nullptr || supported == nullptr) {
      ReportStatus(st, DataCache::ErrNullPointer);
      return;
    }
    *supported = d.DetermineSupportedFunctions(*function);
    ReportStatus(st, DataCache::Ok);
  });
}

void ZOL_102_SetDefaults(zol::Driver* driver, void* ignored1, void* ignored2, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.SetDefaults(ignored1, ignored2, st); });
}

void ZOL_102_CountInstances(zol::Driver* driver, zol::AppElement* element,
                            zol::Selection* selection, int32_t* count, int32_t* st) {
  Forward(driver, st,
          [&](IPluginInterfaceDa& d) { d.CountInstances(element, selection, count, st); });
}

void ZOL_102_GetInstance(zol::Driver* driver, zol::AppElement* element, zol::Selection* selection,
                         int32_t start, int32_t maxCount, int32_t* position, zol::ValueSeq* handles,
                         int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) {
    d.GetInstance(element, selection, start, maxCount, position, handles, st);
  });
}

// Unlike ZOL_102_CreateDriverObject, this does not clear *out first; what it holds after a failure
// depends on the driver.
void ZOL_102_CreateInstance(zol::Driver* driver, Handle** out, void* ignored,
                            zol::AppElement* element, zol::InitialValues* initialValues,
                            int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) {
    d.CreateInstance(out, ignored, element, initialValues, st);
  });
}

void ZOL_102_MakeExtern(zol::Driver* driver, Handle* handle, zol::ValueIterator* iterator,
                        int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.MakeExtern(handle, iterator, st); });
}

void ZOL_102_MakeIntern(zol::Driver* driver, Handle* handle, int32_t count,
                        zol::AttrValues** requests, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.MakeIntern(handle, count, requests, st); });
}

void ZOL_102_DeleteInstance(zol::Driver* driver, Handle* handle, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.DeleteInstance(handle, st); });
}

// Turns the operation's answer into a status, so st is written for a valid handle as well. Exactly
// 1 counts as valid; a throw gives the exception's code, not ErrInvalidInstance.
void ZOL_102_IsInstanceIdValid(zol::Driver* driver, Handle* handle, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) {
    ReportStatus(st,
                 d.IsInstanceIdValid(handle) == 1 ? DataCache::Ok : DataCache::ErrInvalidInstance);
  });
}

void ZOL_102_GetValues(zol::Driver* driver, Handle* handle, zol::AttrValues* values, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.GetValues(handle, values, st); });
}

void ZOL_102_SetValues(zol::Driver* driver, Handle* handle, zol::AttrValues* values, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.SetValues(handle, values, st); });
}

void ZOL_102_CountValues(zol::Driver* driver, Handle* handle, zol::AppAttribute* attribute,
                         int32_t* count, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.CountValues(handle, attribute, count, st); });
}

void ZOL_102_SetChannelLength(zol::Driver* driver, Handle* handle, zol::AppAttribute* attribute,
                              uint32_t length, int32_t* st) {
  Forward(driver, st,
          [&](IPluginInterfaceDa& d) { d.SetChannelLength(handle, attribute, length, st); });
}

// Position and count go to the operation as given; the default in ToDriverExDa ignores both.
void ZOL_102_InsertInChannel(zol::Driver* driver, Handle* handle, zol::AppAttribute* attribute,
                             uint32_t position, uint32_t count, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) {
    d.InsertInChannel(handle, attribute, position, count, st);
  });
}

void ZOL_102_DeleteInChannel(zol::Driver* driver, Handle* handle, zol::AppAttribute* attribute,
                             uint32_t position, uint32_t count, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) {
    d.DeleteInChannel(handle, attribute, position, count, st);
  });
}

// A null driver ends silently too: Forward throws ErrInvalidState, and ReportStatus skips the null
// status.
void ZOL_102_Refresh(zol::Driver* driver) {
  // Refresh reports no status: a failure has nowhere to go and is dropped.
  Forward(driver, nullptr, [&](IPluginInterfaceDa& d) { d.Refresh(); });
}

void ZOL_102_GetPersistentInstanceKey(zol::Driver* driver, Handle* handle, zol::WideString* key,
                                      int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.GetPersistentInstanceKey(handle, key, st); });
}

void ZOL_102_GetInstanceByPersistentInstanceKey(zol::Driver* driver, const zol::WideString* key,
                                                Handle** out, int32_t* st) {
  Forward(driver, st,
          [&](IPluginInterfaceDa& d) { d.GetInstanceByPersistentInstanceKey(key, out, st); });
}

void ZOL_102_SwitchLoggingOff(zol::Driver* driver, void* ignored, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.SwitchLoggingOff(ignored, st); });
}

void ZOL_102_SetLoggingParameters(zol::Driver* driver, void* ignored, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.SetLoggingParameters(ignored, st); });
}

// With the interface's own implementation the host gets 1 (ErrNotAvailable). A null driver gives
// 65 instead, because Forward fails before the call.
void ZOL_102_GetPluginDescription(zol::Driver* driver, void* output1, void* output2, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.GetPluginDescription(output1, output2, st); });
}

void ZOL_102_GetPluginFullFilePath(zol::Driver* driver, void* output, int32_t* st) {
  Forward(driver, st, [&](IPluginInterfaceDa& d) { d.GetPluginFullFilePath(output, st); });
}

}  // extern "C"
