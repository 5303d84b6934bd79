#include "driver/driver_ex.h"

#include "driver/status_guard.h"
#include "support/string_base.h"
#include "values/string_element.h"

namespace DataCache {

int32_t ToDriverExDa::GetParameter(zol::WideString* request, int32_t* status) noexcept {
  if (request != nullptr && DataCache::IsWellFormedString(*request)) {
    orv::plinth::StringBase::fromHost(*request).clear();
  }
  ReportStatus(status, ErrNotImplemented);
  return 0;
}

void ToDriverExDa::SaveModel(void*, void*, int32_t, int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

int32_t ToDriverExDa::DetermineSupportedFilterOp(int32_t) noexcept { return 0; }

void ToDriverExDa::SetDefaults(void*, void*, int32_t* status) noexcept { ReportStatus(status, Ok); }

void ToDriverExDa::CreateInstance(Handle**, void*, zol::AppElement*, zol::InitialValues*,
                                  int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::MakeExtern(Handle*, zol::ValueIterator*, int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::MakeIntern(Handle*, int32_t, zol::AttrValues**, int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::DeleteInstance(Handle*, int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::SetValues(Handle*, zol::AttrValues*, int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::SetChannelLength(Handle*, zol::AppAttribute*, uint32_t,
                                    int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::InsertInChannel(Handle*, zol::AppAttribute*, uint32_t, uint32_t,
                                   int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::DeleteInChannel(Handle*, zol::AppAttribute*, uint32_t, uint32_t,
                                   int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::Refresh() noexcept {}

void ToDriverExDa::SwitchLoggingOff(void*, int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

void ToDriverExDa::SetLoggingParameters(void*, int32_t* status) noexcept {
  ReportStatus(status, ErrNotImplemented);
}

}  // namespace DataCache
