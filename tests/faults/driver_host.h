// A host session on one driver object in this process: the driver made on a given environment,
// driven through the exports compiled into the test and the host kit's session, started on a
// configuration folder and bound to the substitute host's model, and the calls a host makes,
// each answering the status the driver reported.
#pragma once

#include <zol/status.h>
#include <zolhost/app_model.h>
#include <zolhost/session.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "initial_values.h"
#include "platform/env.h"

namespace faults {

using Handle = DataCache::IPluginInstanceDa;

using zoltest::InitialValue;

class DriverHost {
 public:
  // A driver object on `env`; nothing is read until Start.
  explicit DriverHost(zol::platform::Env& env);
  DriverHost(const DriverHost&) = delete;
  DriverHost& operator=(const DriverHost&) = delete;
  // Releases every handle the session was given, then the driver object.
  ~DriverHost();

  // The driver object's construction status when that failed; else SetParameter with the
  // configuration files "types.ini" and "stores.ini" of `folder` (which is also the bin path;
  // store types may be created and deleted), Initialize and LoadModel, answering the first
  // failure's status.
  int32_t Start(const std::string& folder);

  // Every instance of `entity`; the session releases the handles.
  int32_t List(std::u16string_view entity, std::vector<Handle*>& out);
  // The first text of `attribute`.
  int32_t Text(Handle* handle, std::u16string_view attribute, std::u16string& text);
  // The first handle of the relation `attribute`; the session releases it.
  int32_t Related(Handle* handle, std::u16string_view attribute, Handle*& out);
  int32_t SetText(Handle* handle, std::u16string_view attribute, std::u16string_view text);
  // A new instance of `entity`; the session releases it.
  int32_t Create(std::u16string_view entity, const std::vector<InitialValue>& values, Handle*& out);
  int32_t Delete(Handle* handle);

  // The driver's answer to the method LastFailureGet: the cause of its last request's failure.
  std::u16string LastFailure();

  // The instance of `entity` whose `attribute` reads `text`, or null (also when a call fails).
  Handle* Find(std::u16string_view entity, std::u16string_view attribute, std::u16string_view text);

 private:
  Handle* Keep(Handle* handle);
  zol::AppElement* Element(std::u16string_view entity) { return session_.element(entity); }

  int32_t constructed_ = DataCache::Ok;  // what the driver object's constructor reported
  zolhost::Session session_;
  std::vector<Handle*> kept_;
};

}  // namespace faults
