// One host session with the configuration driver, driven through its exports and the host kit
// only: start-up, the four entities, instance handles, attribute values and shut-down.
#pragma once

#include <zol/zol.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>
#include <zolhost/requests.h>
#include <zolhost/session.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attributes.h"
#include "configuration.h"

namespace zolcfg {

// An instance handle this program holds: released when it goes away.
class Handle {
 public:
  Handle() = default;
  explicit Handle(DataCache::IPluginInstanceDa* handle) noexcept : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }

  DataCache::IPluginInstanceDa* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  // The driver's object behind the handle: equal for two handles of one instance.
  const void* instance() const noexcept { return handle_->GetInstanceElement(); }
  // The name of the entity the handle's instance belongs to.
  std::u16string EntityName() const;

 private:
  void Reset() noexcept {
    if (handle_ != nullptr) handle_->Release();
    handle_ = nullptr;
  }
  DataCache::IPluginInstanceDa* handle_ = nullptr;
};

// The values of one attribute as the driver answered them.
struct Value {
  enum class Kind { None, Texts, Number, Handles, Bytes };
  Kind kind = Kind::None;
  std::vector<std::u16string> texts;
  int64_t number = 0;
  std::vector<Handle> handles;
  std::vector<uint8_t> bytes;
};

// An initial value of a new instance: a text, a number or instance handles (not owned).
struct InitialValue {
  std::u16string attribute;
  Value::Kind kind = Value::Kind::Texts;
  std::u16string text;
  int32_t number = 0;
  std::vector<DataCache::IPluginInstanceDa*> handles;
};

// The session. Every driver call that fails throws DriverStatus with the status it wrote.
// Handles must be released (their Handle objects gone) before the session ends.
class Session {
 public:
  // Loads the driver, starts it with the configuration and binds this program's application
  // model. Throws Refusal when the library cannot be loaded or a start-up step fails.
  explicit Session(const Configuration& configuration);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Deletes the driver object and shuts the driver down.
  ~Session();

  const Configuration& configuration() const noexcept { return configuration_; }

  // Every instance of the entity, in the driver's order.
  std::vector<Handle> List(Entity entity);
  // The values of one attribute.
  Value Get(const Handle& handle, std::u16string_view attribute);
  // The values of several attributes in one request list (MakeIntern). When the driver refuses
  // one of them, each is read on its own and a refused one answers Kind::None with its status in
  // `refused` (0 for the others).
  std::vector<Value> GetAll(const Handle& handle, std::span<const std::u16string_view> attributes,
                            std::vector<int32_t>& refused);
  // Writes one attribute: a text, a number or a list of handles (not taken over).
  void Set(const Handle& handle, const InitialValue& value);
  // Sets the attribute's channel length (the driver clears a default file filter with length 0).
  void SetChannelLength(const Handle& handle, std::u16string_view attribute, uint32_t length);
  // A new instance of the entity from the initial values.
  Handle Create(Entity entity, const std::vector<InitialValue>& values);
  // Deletes the handle's instance.
  void Delete(const Handle& handle);
  // Runs a method request; answers whether a method handled it and the text the driver left.
  std::pair<bool, std::u16string> Call(std::u16string_view request);
  // Runs the method `name` without parameters and answers its result text; `status` gets the
  // method's status (ErrNotImplemented when no method has that name). Never throws DriverStatus.
  std::u16string Method(std::u16string_view name, int32_t& status);

 private:
  zol::AppElement* Element(Entity entity);
  zol::AppAttribute* Attribute(std::u16string_view name);
  // Runs one export through the host session and throws DriverStatus, with the cause the driver
  // gives, when it reports a failure.
  template <class Step>
  void Run(Step&& step);
  static Value Take(zolhost::Request& request);
  void Fill(zolhost::Request& request, const InitialValue& value);

  Configuration configuration_;
  zolhost::DriverLibrary library_;
  std::optional<zolhost::Session> host_;  // open from the end of the constructor on
  const zolhost::Exports& library() const noexcept { return host_->exports(); }
  zol::Driver* driver() const noexcept { return host_->driver(); }
  std::map<std::u16string, std::unique_ptr<zolhost::Attribute>, std::less<>> attributes_;
};

}  // namespace zolcfg
