#include <zolhost/session.h>
#include <zolhost/status_names.h>
#include <zolhost/strings.h>

#include <utility>

namespace zolhost {

Exports ExportsOf(const DriverLibrary& library) noexcept {
  Exports exports;
#define ZOLHOST_EXPORT_COPY(Name) exports.Name = library.Name;
  ZOL_FOR_EACH_EXPORT(ZOLHOST_EXPORT_COPY)
#undef ZOLHOST_EXPORT_COPY
  return exports;
}

StatusError::StatusError(std::string step, int32_t status)
    : std::runtime_error(step + ": " + StatusName(status)),
      step_(std::move(step)),
      status_(status) {}

Session::Session(const Exports& exports, const SessionOptions& options)
    : exports_(exports), untouched_(options.untouched), driver_(options.driver) {
  if (options.initializeDriver) {
    ModuleHandle host = ModuleHandle::SubstituteHost();
    const int32_t status =
        StatusOf([&](int32_t* st) { exports_.DriverInit(host.get(), 0, st); }, untouched_);
    if (status != DataCache::Ok) {
      // An adopted object is the session's from the start, also when the session cannot open.
      if (driver_ != nullptr) exports_.DeleteDriverObject(driver_);
      throw StatusError("DriverInit", status);
    }
    host_.emplace(std::move(host));
  }
  if (driver_ != nullptr) return;
  const int32_t status =
      StatusOf([&](int32_t* st) { exports_.CreateDriverObject(&driver_, st); }, untouched_);
  if (status != DataCache::Ok || driver_ == nullptr) {
    Close();
    throw StatusError("CreateDriverObject",
                      status == DataCache::Ok ? DataCache::ErrNullPointer : status);
  }
}

Session::~Session() { Close(); }

void Session::Start(std::u16string_view parameters) {
  Configure(parameters);
  Initialize();
  Bind();
}

void Session::Configure(std::u16string_view parameters) {
  OwnedString text(parameters);
  Run("SetParameter", [&](int32_t* st) { exports_.SetParameter(driver_, text.get(), st); });
}

void Session::Initialize() {
  Run("Initialize", [&](int32_t* st) { exports_.Initialize(driver_, st); });
}

void Session::Bind() {
  Run("LoadModel", [&](int32_t* st) { exports_.LoadModel(driver_, &model_, nullptr, 1, st); });
}

void Session::EndDriverObject() noexcept {
  if (driver_ != nullptr) exports_.DeleteDriverObject(std::exchange(driver_, nullptr));
}

int32_t Session::Close() noexcept {
  EndDriverObject();
  if (!host_) return DataCache::Ok;
  const int32_t status =
      StatusOf([&](int32_t* st) { exports_.DriverInit(host_->get(), 1, st); }, untouched_);
  host_.reset();
  return status;
}

}  // namespace zolhost
