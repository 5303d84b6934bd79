#include "driver/driver.h"

#include "driver/nice_description_method.h"
#include "driver/status_guard.h"

namespace PLUGIN {

using DataCache::Guard;

namespace {
// The answer of an operation that needs the configuration model, which this object lacks.
[[noreturn]] void NoModelOperation() { throw DataCache::ErrNotImplemented; }
}  // namespace

ToDriver::ToDriver(void*, int32_t* status) {
  dispatch_.Register(kNiceDescriptionMethod, this, &ToDriver::NiceDescriptionGet);
  DataCache::ReportStatus(status, DataCache::Ok);
}

ToDriver::~ToDriver() = default;

void ToDriver::SetParameter(const zol::WideString* parameters, int32_t* status) {
  Guard(status, [&] {
    if (parameters == nullptr) throw DataCache::ErrNullPointer;
    parameters_ = orv::plinth::StringBase::fromHost(*parameters);
  });
}

int32_t ToDriver::GetParameter(zol::WideString* request, int32_t* status) {
  if (request == nullptr) {
    DataCache::ReportStatus(status, DataCache::ErrNullPointer);
    return 0;
  }
  return dispatch_.HandleRequest(orv::plinth::StringBase::fromHost(*request), status) ? 1 : 0;
}

int32_t ToDriver::NiceDescriptionGet(orv::plinth::StringBase& text) { return WriteNiceDescription(text); }

int32_t ToDriver::DetermineSupportedFunctions(int32_t function) {
  switch (function) {
    case 0:
    case 1:
    case 2:
    case 6:
      return 1;
    default:
      return 0;
  }
}

void ToDriver::Initialize(int32_t* status) { Guard(status, NoModelOperation); }

void ToDriver::LoadModel(zol::AppModel*, void*, int32_t, int32_t* status) {
  Guard(status, NoModelOperation);
}

void ToDriver::CountInstances(zol::AppElement*, zol::Selection*, int32_t*, int32_t* status) {
  Guard(status, NoModelOperation);
}

void ToDriver::GetInstance(zol::AppElement*, zol::Selection*, int32_t, int32_t, int32_t*,
                           zol::ValueSeq*, int32_t* status) {
  Guard(status, NoModelOperation);
}

int32_t ToDriver::IsInstanceIdValid(Handle*) { return 0; }

void ToDriver::GetValues(Handle*, zol::AttrValues*, int32_t* status) {
  Guard(status, NoModelOperation);
}

void ToDriver::CountValues(Handle*, zol::AppAttribute*, int32_t*, int32_t* status) {
  Guard(status, NoModelOperation);
}

void ToDriver::GetPersistentInstanceKey(Handle*, zol::WideString*, int32_t* status) {
  Guard(status, NoModelOperation);
}

void ToDriver::GetInstanceByPersistentInstanceKey(const zol::WideString*, Handle**,
                                                  int32_t* status) {
  Guard(status, NoModelOperation);
}

}  // namespace PLUGIN
