// One host session with the configuration driver, the way every host in this project runs one:
// the driver initialised with the substitute host's module, one driver object, started with its
// parameters and bound to the host's application model, each step run with its status checked,
// and shut down in the reverse order.
#pragma once

#include <zol/zol.h>
#include <zolhost/api.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zolhost {

// The 31 exports, as a loaded library has them or as a program that links the driver in has them.
struct Exports {
#define ZOLHOST_EXPORT_POINTER(Name) zol::Name##Fn Name = nullptr;
  ZOL_FOR_EACH_EXPORT(ZOLHOST_EXPORT_POINTER)
#undef ZOLHOST_EXPORT_POINTER
};

// The exports of a loaded driver library (valid while the library is loaded).
ZOLHOST_API Exports ExportsOf(const DriverLibrary& library) noexcept;

// A step whose export left a status other than the one success leaves: the step's name and the
// status. what() reads "<step>: <status name>".
class ZOLHOST_API StatusError : public std::runtime_error {
 public:
  StatusError(std::string step, int32_t status);
  const std::string& step() const noexcept { return step_; }
  int32_t status() const noexcept { return status_; }

 private:
  std::string step_;
  int32_t status_;
};

// Runs `call` (which takes the status pointer) with the status preset to `preset`, and answers
// the status it left.
template <class Call>
int32_t StatusOf(Call&& call, int32_t preset = DataCache::Ok) {
  int32_t status = preset;
  call(&status);
  return status;
}

// How a session begins and ends.
struct SessionOptions {
  // True: DriverInit mode 0 with the substitute host's module before the driver object is made,
  // mode 1 after it is deleted. False when the driver is initialised elsewhere (several sessions
  // on one library, or a driver linked into the program).
  bool initializeDriver = true;
  // A driver object made by the caller, which the session takes over and deletes; null: the
  // session makes one with CreateDriverObject.
  zol::Driver* driver = nullptr;
  // The status each step is run with and must leave on success; a test presets a value the
  // driver never writes to see that an export leaves the status alone when it succeeds.
  // DriverInit and CreateDriverObject write Ok themselves and are held to that.
  int32_t untouched = DataCache::Ok;
};

class ZOLHOST_API Session {
 public:
  // Initialises the driver (unless told otherwise) and makes or adopts the driver object. Throws
  // StatusError naming the step that failed, after undoing the steps before it.
  explicit Session(const Exports& exports) : Session(exports, SessionOptions()) {}
  Session(const Exports& exports, const SessionOptions& options);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Close().
  ~Session();

  // SetParameter with `parameters` (a tagged string), Initialize, then Bind. Throws StatusError
  // naming the step that failed; the session stays open (Close still ends it).
  void Start(std::u16string_view parameters);
  // The three steps of Start one at a time, each throwing StatusError when it fails.
  void Configure(std::u16string_view parameters);
  void Initialize();
  // LoadModel in mode 1 with model().
  void Bind();

  // Runs one export the way every step runs: the status preset, StatusError with `step` when it
  // leaves another value.
  template <class Call>
  void Run(std::string_view step, Call&& call) const {
    const int32_t status = StatusOf(call, untouched_);
    if (status != untouched_) throw StatusError(std::string(step), status);
  }
  // Runs one export with the status preset and answers the status it left.
  template <class Call>
  int32_t Status(Call&& call) const {
    return StatusOf(call, untouched_);
  }

  // Deletes the driver object now (a host checking what the object leaves behind); driver() is
  // null afterwards. Nothing happens when it is gone already.
  void EndDriverObject() noexcept;
  // Deletes the driver object and, when the session initialised the driver, ends it with
  // DriverInit mode 1. Answers mode 1's status (Ok when there was nothing to end); a second call
  // does nothing and answers Ok.
  int32_t Close() noexcept;

  const Exports& exports() const noexcept { return exports_; }
  zol::Driver* driver() const noexcept { return driver_; }
  Model& model() noexcept { return model_; }
  // The model's element for an entity name, or null.
  zol::AppElement* element(std::u16string_view entity) noexcept { return model_.element(entity); }
  int32_t untouched() const noexcept { return untouched_; }

 private:
  Exports exports_;
  int32_t untouched_;
  std::optional<ModuleHandle> host_;  // set while the session holds the driver initialised
  Model model_;                       // declared before the driver object it must outlive
  zol::Driver* driver_ = nullptr;
};

}  // namespace zolhost
