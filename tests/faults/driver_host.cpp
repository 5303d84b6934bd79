/*
 * Drives one driver object through its exported C entry points, giving tests plain calls that
 * return a status. Requests go through the session, which turns each export's status argument into
 * a return value. Start has to succeed before the other calls, since it hands over the
 * configuration and can report a failed construction. Handles that come back from listing, reading
 * relations or creating are collected in one list, which the destructor releases.
 */
#include "driver_host.h"

#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include <memory>

#include "driver/driver.h"
#include "linked_exports.h"

namespace faults {

namespace {

// Widens byte by byte, so it is right for ASCII only; a folder path with other characters would
// come out garbled.
std::u16string Utf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// A driver object on `env`, as the exports know driver objects.
zol::Driver* MakeDriver(zol::platform::Env& env, int32_t& constructed) {
  auto* object = new PLUGIN::ToDriver(env, nullptr, &constructed);
  // The static_cast comes first because it moves the pointer to the interface base; reinterpreting
  // the object pointer directly would skip that adjustment.
  return reinterpret_cast<zol::Driver*>(static_cast<DataCache::IPluginInterfaceDa*>(object));
}

}  // namespace

// The driver's constructor writes its status into constructed_, so that member must stay declared
// before session_; otherwise its own initializer would overwrite the status with Ok.
DriverHost::DriverHost(zol::platform::Env& env)
    : session_(zoltest::LinkedExports(),
               zolhost::SessionOptions{.initializeDriver = false,
                                       .driver = MakeDriver(env, constructed_)}) {}

// Runs before session_ is destroyed, so the handles are released while the session still exists.
DriverHost::~DriverHost() {
  for (Handle* handle : kept_) handle->Release();
}

// A handle given out by two calls is stored twice and so released twice, once for each time it was
// received.
Handle* DriverHost::Keep(Handle* handle) {
  if (handle != nullptr) kept_.push_back(handle);
  return handle;
}

int32_t DriverHost::Start(const std::string& folder) {
  if (constructed_ != DataCache::Ok) return constructed_;
  try {
    session_.Start(Utf16("<store_types>" + folder + "/types.ini</store_types><stores>" + folder +
                         "/stores.ini</stores><binpath>" + folder +
                         "</binpath><major>2</major><env>97</env>"));
  } catch (const zolhost::StatusError& failed) {
    return failed.status();
  }
  return DataCache::Ok;
}

int32_t DriverHost::List(std::u16string_view entity, std::vector<Handle*>& out) {
  zolhost::Request list;
  int32_t position = -1;
  const int32_t status = session_.Status([&](int32_t* st) {
    session_.exports().GetInstance(session_.driver(), Element(entity), nullptr, 0, 1000, &position,
                                   &list.get()->values, st);
  });
  out = list.handles();
  list.Clear();
  // Handles are kept whatever the status, so a listing that fails partway leaks none it returned.
  for (Handle* handle : out) Keep(handle);
  return status;
}

int32_t DriverHost::Text(Handle* handle, std::u16string_view attribute, std::u16string& text) {
  zolhost::Attribute named(attribute);
  zolhost::Request request(&named);
  const int32_t status = session_.Status([&](int32_t* st) {
    session_.exports().GetValues(session_.driver(), handle, request.get(), st);
  });
  const std::vector<std::u16string> texts = request.strings();
  text = texts.empty() ? std::u16string() : texts.front();
  return status;
}

int32_t DriverHost::Related(Handle* handle, std::u16string_view attribute, Handle*& out) {
  zolhost::Attribute named(attribute);
  zolhost::Request request(&named);
  const int32_t status = session_.Status([&](int32_t* st) {
    session_.exports().GetValues(session_.driver(), handle, request.get(), st);
  });
  const std::vector<Handle*> handles = request.handles();
  request.Clear();
  out = nullptr;
  // With three handles, the first is returned but all three are kept for release.
  for (Handle* got : handles) {
    Keep(got);
    if (out == nullptr) out = got;
  }
  return status;
}

int32_t DriverHost::SetText(Handle* handle, std::u16string_view attribute,
                            std::u16string_view text) {
  zolhost::Attribute named(attribute);
  zolhost::Request request(&named);
  request.SetStrings({text});
  return session_.Status([&](int32_t* st) {
    session_.exports().SetValues(session_.driver(), handle, request.get(), st);
  });
}

int32_t DriverHost::Create(std::u16string_view entity, const std::vector<InitialValue>& values,
                           Handle*& out) {
  // Cleared first, so a failed call that sets nothing leaves null, which Keep ignores.
  out = nullptr;
  zoltest::InitialValueRequests requests(values);
  const int32_t status = session_.Status([&](int32_t* st) {
    session_.exports().CreateInstance(session_.driver(), &out, nullptr, Element(entity),
                                      &requests.set(), st);
  });
  Keep(out);
  return status;
}

// The handle stays in the kept list and is still released at destruction.
int32_t DriverHost::Delete(Handle* handle) {
  return session_.Status(
      [&](int32_t* st) { session_.exports().DeleteInstance(session_.driver(), handle, st); });
}

std::u16string DriverHost::LastFailure() {
  // The same string carries the request in and the answer out.
  zolhost::OwnedString text(u"<method><LastFailureGet></LastFailureGet></method>");
  session_.Status(
      [&](int32_t* st) { session_.exports().GetParameter(session_.driver(), text.get(), st); });
  return std::u16string(text.view());
}

Handle* DriverHost::Find(std::u16string_view entity, std::u16string_view attribute,
                         std::u16string_view text) {
  std::vector<Handle*> listed;
  if (List(entity, listed) != DataCache::Ok) return nullptr;
  for (Handle* handle : listed) {
    std::u16string value;
    // An instance whose text cannot be read is passed over, and the first match wins.
    if (Text(handle, attribute, value) == DataCache::Ok && value == text) return handle;
  }
  return nullptr;
}

}  // namespace faults
