// The configuration driver object the host creates and addresses in every export.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/dispatch.h"
#include "driver/status_guard.h"
#include "driver/driver_ex.h"
#include "driver/transaction_methods.h"
#include "model/inst_elem.h"
#include "model/model_root.h"
#include "platform/env.h"
#include "support/failure_cause.h"
#include "support/string_base.h"

namespace PLUGIN {

// Owns the initialisation parameters given by SetParameter, the method dispatcher and the
// configuration model root made by Initialize. Every operation that reports a
// status runs its whole body inside the status handler (DataCache::Guard), so a failure thrown
// below it ends in the caller's status and never leaves the operation.
class ToDriver : public DataCache::ToDriverExDa {
 public:
  // An object with empty parameters that reaches the operating system only through `env`, which
  // outlives it (the export gives the process's own); writes 0 into *status (the export ignores
  // `ignored`).
  ToDriver(zol::platform::Env& env, void* ignored, int32_t* status);
  ~ToDriver() override;

  // Keeps a copy of the parameter text; nothing is parsed until Initialize. A null or
  // unreadable text (see DataCache::HostString) is 26.
  void SetParameter(const zol::WideString* parameters, int32_t* status) noexcept override;
  // Answers a method request "<method><NAME>parameters</NAME></method>" in place (see
  // DcPluginLib::ToDispatch::HandleRequest): 1 when a registered method handled it, else 0. Runs
  // in the status handler but outside a request's transaction (the transaction methods are the
  // transaction): the method's own code reaches *status, or the code of what it throws. A null or
  // ill-formed request is 26.
  int32_t GetParameter(zol::WideString* request, int32_t* status) noexcept override;
  // 1 for the host function identifiers 0, 1, 2 and 6, else 0.
  int32_t DetermineSupportedFunctions(int32_t function) noexcept override;

  // Operations on the configuration model. Those that look up an entity report 65 before
  // Initialize; those given an instance handle first check that it still names the instance it
  // was made for (34 otherwise, also before Initialize and for null). Null output pointers, and
  // host strings whose pointers describe no text to read or no buffer to assign, are 26.

  // Replaces the model root by a new one (the old root, its entities and instances go; handles
  // into it fail the check from then on), then configures it from the stored parameters (62 when
  // they lack the configuration files; the new root stays, unconfigured).
  void Initialize(int32_t* status) noexcept override;
  // Mode 1 binds the host's application model (null: 64; a second time: 42); other modes do
  // nothing.
  void LoadModel(zol::AppModel* model, void* ignored, int32_t mode,
                 int32_t* status) noexcept override;
  // Mode 0: 65 before Initialize, else nothing (every change is written when made); mode 1: 1;
  // other modes do nothing.
  void SaveModel(void* ignored1, void* ignored2, int32_t mode, int32_t* status) noexcept override;
  // The number of instances of the element's entity (0 for a name no entity bears).
  void CountInstances(zol::AppElement* element, zol::Selection* selection, int32_t* count,
                      int32_t* status) noexcept override;
  // Handles for at most maxCount instances from the 0-based `start` on, stored in *handles
  // (storage from the host's DaNew); *position becomes start. A start at or past the end stores
  // the number of instances in *position and touches nothing else; a negative start is 14;
  // storage that cannot be reserved (maxCount below 1 included) is 81.
  void GetInstance(zol::AppElement* element, zol::Selection* selection, int32_t start,
                   int32_t maxCount, int32_t* position, zol::ValueSeq* handles,
                   int32_t* status) noexcept override;
  // A new instance of the element's entity from the initial values, handed out as a new handle.
  void CreateInstance(Handle** out, void* ignored, zol::AppElement* element,
                      zol::InitialValues* initialValues, int32_t* status) noexcept override;
  void MakeExtern(Handle* handle, zol::ValueIterator* iterator, int32_t* status) noexcept override;
  // Fills count requests in order; a negative count is 14, requests missing for a positive count
  // are 26.
  void MakeIntern(Handle* handle, int32_t count, zol::AttrValues** requests,
                  int32_t* status) noexcept override;
  // Deletes the handle's instance from its entity; the handle stays the host's.
  void DeleteInstance(Handle* handle, int32_t* status) noexcept override;
  // 1 when the handle names a live instance of this object's model, the very one it was made
  // for; 0 otherwise and on any failure.
  int32_t IsInstanceIdValid(Handle* handle) noexcept override;
  void GetValues(Handle* handle, zol::AttrValues* values, int32_t* status) noexcept override;
  void SetValues(Handle* handle, zol::AttrValues* values, int32_t* status) noexcept override;
  void CountValues(Handle* handle, zol::AppAttribute* attribute, int32_t* count,
                   int32_t* status) noexcept override;
  void SetChannelLength(Handle* handle, zol::AppAttribute* attribute, uint32_t length,
                        int32_t* status) noexcept override;
  void InsertInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                       uint32_t count, int32_t* status) noexcept override;
  void DeleteInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                       uint32_t count, int32_t* status) noexcept override;
  // Repopulates every entity; failures (no model root included) are dropped.
  void Refresh() noexcept override;
  void GetPersistentInstanceKey(Handle* handle, zol::WideString* key,
                                int32_t* status) noexcept override;
  // A new handle for the instance the key names; an empty (or null) key is 16, output untouched.
  void GetInstanceByPersistentInstanceKey(const zol::WideString* key, Handle** out,
                                          int32_t* status) noexcept override;

  // The model root made by the last Initialize, or null.
  ModelRoot* modelRoot() const noexcept { return root_.get(); }
  // The parameter text last given to SetParameter.
  const orv::plinth::StringBase& parameters() const noexcept { return parameters_; }

 private:
  // The method "NiceDescriptionGet": the driver's display names (see WriteNiceDescription).
  int32_t NiceDescriptionGet(orv::plinth::StringBase& text);
  // The method "LastFailureGet": the cause of the last request's failure (see WriteLastFailure).
  int32_t LastFailureGet(orv::plinth::StringBase& text);
  // The transaction methods (see DriverTransaction). Begin is 65 before Initialize; it locks the
  // store-types and stores files. A discard or a failed commit takes back the model's instances,
  // which may hold what the files no longer do.
  int32_t TransactionBegin(orv::plinth::StringBase& text);
  int32_t TransactionCommit(orv::plinth::StringBase& text);
  int32_t TransactionDiscard(orv::plinth::StringBase& text);

  // Runs `body` as one host request (DataCache::Guard, the request's only status handler). With
  // a transaction open, in it; else in a transaction of its own that is published when the body
  // succeeds: what a request checks and what it writes, in one or both configuration files,
  // happen under the files' locks, and other programs see all of its writes or none. A failed
  // publication is the request's failure (65). The cause that the layers below record for a
  // failure is kept for LastFailureGet; every request starts without one.
  template <class Body>
  auto Request(int32_t* status, Body&& body) noexcept {
    return Guarded(status, false, body);
  }
  // As Request, for a request that reads: outside an open transaction it takes no lock to read
  // (readers never wait for a writer), and the values it writes back are written under the lock
  // of the file, into a section that is still there.
  template <class Body>
  auto ReadRequest(int32_t* status, Body&& body) noexcept {
    return Guarded(status, true, body);
  }
  // Request and ReadRequest: the status handler around InTransaction, and the failure's cause.
  template <class Body>
  auto Guarded(int32_t* status, bool reads, Body& body) noexcept {
    lastFailure_.reset();
    zol::support::TakeFailure();
    int32_t code = DataCache::Ok;
    const auto keepCause = [&] {
      if (code == DataCache::Ok) return;
      lastFailure_ = zol::support::TakeFailure();
      DataCache::ReportStatus(status, code);
    };
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
      DataCache::Guard(&code, [&] { InTransaction(reads, body); });
      keepCause();
    } else {
      auto result = DataCache::Guard(&code, [&] { return InTransaction(reads, body); });
      keepCause();
      return result;
    }
  }
  // The body of Request and ReadRequest: runs `body` in the open transaction or in one of its own
  // (`reads`: without locks to read) and publishes that one; throws what `body` throws, and 65
  // when the publication fails. After a failure of its own transaction that changed a file, the
  // model's instances are listed anew first.
  template <class Body>
  std::invoke_result_t<Body&> InTransaction(bool reads, Body& body) {
    if (zol::ini::Transaction* open = transaction_.active()) {
      const zol::ini::Transaction::Scope active(open);
      return body();
    }
    zol::ini::Transaction own(zol::ini::IniFiles::Of(env_));
    own.Order(ConfigurationFiles());
    if (reads) own.ReadWithoutLocks();
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
      RunIn(own, body);
      Publish(own);
    } else {
      auto result = RunIn(own, body);
      Publish(own);
      return result;
    }
  }
  // Runs `body` with `own` active; a failure takes the model back (see TakeBack) and goes on.
  template <class Body>
  std::invoke_result_t<Body&> RunIn(zol::ini::Transaction& own, Body& body) {
    try {
      const zol::ini::Transaction::Scope active(&own);
      return body();
    } catch (...) {
      TakeBack(own);
      throw;
    }
  }
  // Commits the request's own transaction; a failure records its cause, takes the model back and
  // throws 65.
  void Publish(zol::ini::Transaction& own);
  // The model may hold what the files do not once `own` failed after a change: lists the model's
  // instances anew then, keeping the failure's recorded cause.
  void TakeBack(const zol::ini::Transaction& own) noexcept;
  // The store-types and stores files of the model root's source manager and the additional
  // store-types file it was configured with, which transactions lock in one fixed order (none
  // before Initialize).
  std::vector<std::string> ConfigurationFiles() const;
  // Lists the model's instances anew; failures are dropped.
  void RefreshAfterFailure() noexcept;

  // The model root; ErrInvalidState (65) before Initialize.
  ModelRoot& Root();
  // The live instance the handle names, or null (never throws).
  DataCache::InstElem* LiveInstance(Handle* handle) noexcept;
  // The handle check: the live instance the handle names; ErrInvalidInstance (34) otherwise.
  DataCache::InstElem& CheckedInstance(Handle* handle);

  zol::platform::Env& env_;
  orv::plinth::StringBase parameters_;
  DcPluginLib::ToDispatch dispatch_;
  DriverTransaction transaction_;
  // The cause of the last request's failure, when one was recorded.
  std::optional<zol::support::FailureCause> lastFailure_;
  // Declared last so that it goes first: the root, its entities and the source manager.
  std::unique_ptr<ModelRoot> root_;
  // The additional store-types file of the last Initialize's parameters (empty: none), which the
  // source manager does not give back.
  std::string additionalStoreTypesFile_;
};

}  // namespace PLUGIN
