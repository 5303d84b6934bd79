#include "model/initial_values.h"

#include <cstdint>

#include <zol/status.h>

#include "model/host_texts.h"

namespace DataCache {

namespace {
// Looks the attribute up, takes its request and releases the look-up handle; null when the
// iterator has none.
AttrValuesDa* TakeRequest(zol::InitialValues* initialValues, std::u16string_view name) {
  if (initialValues == nullptr) return nullptr;
  const orv::plinth::StringBase attribute(name);
  const int32_t lookup = initialValues->Lookup(HostView(attribute));
  if (lookup == 0) return nullptr;
  zol::AttrValues* request = initialValues->Take(lookup);
  initialValues->ReleaseLookup(lookup);
  return request == nullptr ? nullptr : &AttrValuesDa::FromHost(*request);
}

// `request` when it holds exactly one value of `type` that the sequence really carries.
AttrValuesDa& OneValueOf(AttrValuesDa* request, cDataTypeDa type) {
  // The sequence must also carry the value, or callers would read an element that is not there.
  if (request == nullptr || !request->HoldsOneValueOf(type) ||
      request->GetSequence().GetCount() < 1 || request->GetSequence().GetData() == nullptr) {
    throw ErrNotAllowed;
  }
  return *request;
}

bool AsksForOneValue(const AttrValuesDa& request) noexcept {
  return request.GetStart() == 1 && request.GetCount() == 1;
}
}  // namespace

AttrValuesDa& GetRequiredValue(zol::InitialValues* initialValues, std::u16string_view name,
                               cDataTypeDa type) {
  return OneValueOf(TakeRequest(initialValues, name), type);
}

AttrValuesDa& GetRequestByName(zol::InitialValues* initialValues, std::u16string_view name,
                               cDataTypeDa type) {
  if (initialValues == nullptr) throw ErrNotAllowed;
  const orv::plinth::StringBase attribute(name);
  zol::AttrValues* request = initialValues->ByName(HostView(attribute));
  return OneValueOf(request == nullptr ? nullptr : &AttrValuesDa::FromHost(*request), type);
}

orv::plinth::StringBase GetOptionalStringValue(zol::InitialValues* initialValues,
                                               std::u16string_view name) {
  const AttrValuesDa* request = TakeRequest(initialValues, name);
  if (request == nullptr || !AsksForOneValue(*request)) return {};
  return request->GetSequence().GetFirstString();
}

}  // namespace DataCache
