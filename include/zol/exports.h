// The driver library's 31 exported functions (C linkage, undecorated names), and the
// function-pointer types a host uses when it resolves them with dlsym.
//
// Status convention: every export with an `int32_t* st` reports through it. The caller sets *st to
// 0 before the call; a failing operation writes its DataCache::cErrCodeDa code, a succeeding one
// leaves *st as it was, except where noted below ("writes 0"). No exception leaves an export.
//
// Order of use: DriverInit(mode 0) once per process, CreateDriverObject, SetParameter, Initialize,
// LoadModel(mode 1), instance and value operations, DeleteDriverObject, DriverInit(mode 1).
#pragma once

#include <zol/host_interfaces.h>
#include <zol/instance_handle.h>
#include <zol/status.h>
#include <zol/values.h>
#include <zol/wide_string.h>

#include <cstdint>

namespace zol {
// The driver object, opaque to the host.
struct Driver;
}  // namespace zol

// The exports keep default visibility in a library built with hidden symbols.
#define ZOL_API __attribute__((visibility("default")))

extern "C" {

// Mode 0: resolves "DaNew" and "DaDelete" from the module *hostModule (a dlopen handle); writes
// 60 when either is missing (the one found stays stored), otherwise sets up the XML parser and
// writes 0. Mode 1: writes 0. Other modes: writes 157.
ZOL_API void ZOL_102_DriverInit(void** hostModule, int16_t mode, int32_t* st);
// Creates a driver object in *out and writes 0; on failure *out is null and *st the code (81 when
// memory is short).
ZOL_API void ZOL_102_CreateDriverObject(zol::Driver** out, int32_t* st);
// Destroys a driver object; null is ignored. Handles it gave out must not be used afterwards.
ZOL_API void ZOL_102_DeleteDriverObject(zol::Driver* driver);
// Builds the configuration from the parameter string last given to SetParameter.
ZOL_API void ZOL_102_Initialize(zol::Driver* driver, int32_t* st);
// Stores a copy of the initialisation parameter string (read by the next Initialize).
ZOL_API void ZOL_102_SetParameter(zol::Driver* driver, const zol::WideString* parameters,
                                  int32_t* st);
// Runs a method request held in *request and writes its answer back there; answers 1 when a
// method handled the request, else 0.
ZOL_API int32_t ZOL_102_GetParameter(zol::Driver* driver, zol::WideString* request, int32_t* st);
// Binds the driver's entities to the elements of the host's application model (mode 1).
ZOL_API void ZOL_102_LoadModel(zol::Driver* driver, zol::AppModel* model, void* ignored,
                               int32_t mode, int32_t* st);
// Mode 0: 65 before Initialize, otherwise nothing (every change is written when made); mode 1
// writes 1; other modes do nothing.
ZOL_API void ZOL_102_SaveModel(zol::Driver* driver, void* ignored1, void* ignored2, int32_t mode,
                               int32_t* st);
// Write the answer for *operation / *function into *supported, then write 0.
ZOL_API void ZOL_102_DetermineSupportedFilterOp(zol::Driver* driver, const int32_t* operation,
                                                int32_t* supported, int32_t* st);
ZOL_API void ZOL_102_DetermineSupportedFunctions(zol::Driver* driver, const int32_t* function,
                                                 int32_t* supported, int32_t* st);
// Writes 0.
ZOL_API void ZOL_102_SetDefaults(zol::Driver* driver, void* ignored1, void* ignored2, int32_t* st);
// Writes the number of instances of the element's entity into *count (0 for a name no entity
// bears).
ZOL_API void ZOL_102_CountInstances(zol::Driver* driver, zol::AppElement* element,
                                    zol::Selection* selection, int32_t* count, int32_t* st);
// Fills *handles with DT_ID elements (instance handles, owned by the host) from DaNew for at most
// maxCount instances from the 0-based start on, and writes start into *position; a start at or past
// the end writes the number of instances there and touches nothing else.
ZOL_API void ZOL_102_GetInstance(zol::Driver* driver, zol::AppElement* element,
                                 zol::Selection* selection, int32_t start, int32_t maxCount,
                                 int32_t* position, zol::ValueSeq* handles, int32_t* st);
// Creates an instance of the element's entity from the initial values; *out is a new handle.
ZOL_API void ZOL_102_CreateInstance(zol::Driver* driver, DataCache::IPluginInstanceDa** out,
                                    void* ignored, zol::AppElement* element,
                                    zol::InitialValues* initialValues, int32_t* st);
// Applies, like SetValues, each request the iterator yields until it yields null.
ZOL_API void ZOL_102_MakeExtern(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                zol::ValueIterator* iterator, int32_t* st);
// Fills, like GetValues, each of the `count` requests in order.
ZOL_API void ZOL_102_MakeIntern(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                int32_t count, zol::AttrValues** requests, int32_t* st);
// Deletes the handle's instance; the handle stays the host's and is invalid from then on.
ZOL_API void ZOL_102_DeleteInstance(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                    int32_t* st);
// Writes 0 when the handle's instance still exists, else 34.
ZOL_API void ZOL_102_IsInstanceIdValid(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                       int32_t* st);
// Writes the values of the attribute the request names into its sequence (storage from DaNew,
// the host's from then on).
ZOL_API void ZOL_102_GetValues(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                               zol::AttrValues* values, int32_t* st);
// Applies the values in the request's sequence to the attribute it names.
ZOL_API void ZOL_102_SetValues(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                               zol::AttrValues* values, int32_t* st);
// Writes the number of values of the attribute into *count.
ZOL_API void ZOL_102_CountValues(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                 zol::AppAttribute* attribute, int32_t* count, int32_t* st);
// Channel operations on an attribute of the handle's instance; what they do is the entity's.
ZOL_API void ZOL_102_SetChannelLength(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                      zol::AppAttribute* attribute, uint32_t length, int32_t* st);
ZOL_API void ZOL_102_InsertInChannel(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                     zol::AppAttribute* attribute, uint32_t position,
                                     uint32_t count, int32_t* st);
ZOL_API void ZOL_102_DeleteInChannel(zol::Driver* driver, DataCache::IPluginInstanceDa* handle,
                                     zol::AppAttribute* attribute, uint32_t position,
                                     uint32_t count, int32_t* st);
// Rereads every entity's instances from the configuration; writes no status.
ZOL_API void ZOL_102_Refresh(zol::Driver* driver);
// Writes the instance's persistent key (a tagged parameter string) into *key.
ZOL_API void ZOL_102_GetPersistentInstanceKey(zol::Driver* driver,
                                              DataCache::IPluginInstanceDa* handle,
                                              zol::WideString* key, int32_t* st);
// A new handle in *out for the instance the key names; an empty key writes 16, *out untouched.
ZOL_API void ZOL_102_GetInstanceByPersistentInstanceKey(zol::Driver* driver,
                                                        const zol::WideString* key,
                                                        DataCache::IPluginInstanceDa** out,
                                                        int32_t* st);
// Not supported: write 61.
ZOL_API void ZOL_102_SwitchLoggingOff(zol::Driver* driver, void* ignored, int32_t* st);
ZOL_API void ZOL_102_SetLoggingParameters(zol::Driver* driver, void* ignored, int32_t* st);
// Not available: write 1 and leave the outputs untouched.
ZOL_API void ZOL_102_GetPluginDescription(zol::Driver* driver, void* output1, void* output2,
                                          int32_t* st);
ZOL_API void ZOL_102_GetPluginFullFilePath(zol::Driver* driver, void* output, int32_t* st);

}  // extern "C"

// Calls X(Name) for each export ZOL_102_<Name>, in the order declared above.
// The list stays laid out by hand: the build reads the names from it.
// clang-format off
#define ZOL_FOR_EACH_EXPORT(X)                                                                     \
  X(DriverInit) X(CreateDriverObject) X(DeleteDriverObject) X(Initialize) X(SetParameter)          \
  X(GetParameter) X(LoadModel) X(SaveModel) X(DetermineSupportedFilterOp)                          \
  X(DetermineSupportedFunctions) X(SetDefaults) X(CountInstances) X(GetInstance)                   \
  X(CreateInstance) X(MakeExtern) X(MakeIntern) X(DeleteInstance) X(IsInstanceIdValid)             \
  X(GetValues) X(SetValues) X(CountValues) X(SetChannelLength) X(InsertInChannel)                  \
  X(DeleteInChannel) X(Refresh) X(GetPersistentInstanceKey)                                        \
  X(GetInstanceByPersistentInstanceKey) X(SwitchLoggingOff) X(SetLoggingParameters)                \
  X(GetPluginDescription) X(GetPluginFullFilePath)
// clang-format on

namespace zol {

// Function-pointer types, e.g. zol::DriverInitFn for ZOL_102_DriverInit.
#define ZOL_EXPORT_FN_TYPE(Name) using Name##Fn = decltype(&::ZOL_102_##Name);
ZOL_FOR_EACH_EXPORT(ZOL_EXPORT_FN_TYPE)
#undef ZOL_EXPORT_FN_TYPE

// The number of exports.
#define ZOL_EXPORT_ONE(Name) +1
inline constexpr int kExportCount = 0 ZOL_FOR_EACH_EXPORT(ZOL_EXPORT_ONE);
#undef ZOL_EXPORT_ONE
static_assert(kExportCount == 31, "the driver exports 31 functions");

}  // namespace zol
