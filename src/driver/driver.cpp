#include "driver/driver.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "driver/last_failure_method.h"
#include "driver/nice_description_method.h"
#include "driver/status_guard.h"
#include "sources/paths.h"
#include "sources/source_manager.h"
#include "model/configure_model.h"
#include "model/handle_values.h"
#include "model/host_texts.h"
#include "model/model_binding.h"
#include "model/to_plugin_instance.h"
#include "params/to_xml_stream.h"
#include "support/numeric_cast.h"
#include "values/attr_values.h"
#include "values/string_element.h"
#include "values/value_seq.h"

namespace PLUGIN {

ToDriver::ToDriver(zol::platform::Env& env, void*, int32_t* status) : env_(env) {
  dispatch_.Register(kNiceDescriptionMethod, this, &ToDriver::NiceDescriptionGet);
  dispatch_.Register(kTransactionBeginMethod, this, &ToDriver::TransactionBegin);
  dispatch_.Register(kTransactionCommitMethod, this, &ToDriver::TransactionCommit);
  dispatch_.Register(kTransactionDiscardMethod, this, &ToDriver::TransactionDiscard);
  dispatch_.Register(kLastFailureMethod, this, &ToDriver::LastFailureGet);
  DataCache::ReportStatus(status, DataCache::Ok);
}

ToDriver::~ToDriver() = default;

void ToDriver::SetParameter(const zol::WideString* parameters, int32_t* status) noexcept {
  ReadRequest(status, [&] { parameters_ = DataCache::HostString(parameters); });
}

int32_t ToDriver::GetParameter(zol::WideString* request, int32_t* status) noexcept {
  if (request == nullptr || !DataCache::IsWellFormedString(*request)) {
    DataCache::ReportStatus(status, DataCache::ErrNullPointer);
    return 0;
  }
  return DataCache::Guard(status, [&] {
    return dispatch_.HandleRequest(orv::plinth::StringBase::fromHost(*request), status) ? 1 : 0;
  });
}

int32_t ToDriver::NiceDescriptionGet(orv::plinth::StringBase& text) {
  return WriteNiceDescription(text);
}

int32_t ToDriver::LastFailureGet(orv::plinth::StringBase& text) {
  return WriteLastFailure(lastFailure_, text);
}

std::vector<std::string> ToDriver::ConfigurationFiles() const {
  std::vector<std::string> files;
  if (root_ == nullptr) return files;
  try {
    PlgCfg::iSourceManager& sources = root_->GetSourceManager();
    for (const uint32_t setting : {PlgCfg::SettingStoreTypesFile, PlgCfg::SettingStoresFile}) {
      orv::plinth::StringBase file;
      if (sources.GetSetting(setting, file) && !file.empty())
        files.push_back(PlgCfg::NativePath(file));
    }
    // A change that spans it and another file (a script-based store type renamed with its stores)
    // is completed after a kill only by a transaction that declared every file it names.
    if (!additionalStoreTypesFile_.empty()) files.push_back(additionalStoreTypesFile_);
  } catch (...) {
    // A root without its source manager names no files; the request meets that itself.
  }
  return files;
}

void ToDriver::Publish(zol::ini::Transaction& own) {
  const zol::ini::WriteStatus published = own.Commit();
  if (published == zol::ini::WriteStatus::Ok) return;
  zol::support::RecordFailure(zol::ini::Describe(published), own.failedPath());
  TakeBack(own);
  throw DataCache::ErrInvalidState;
}

void ToDriver::TakeBack(const zol::ini::Transaction& own) noexcept {
  if (!own.changed()) return;
  // Listing anew may meet failures of its own; the cause that counts is the request's.
  std::optional<zol::support::FailureCause> cause = zol::support::TakeFailure();
  RefreshAfterFailure();
  zol::support::TakeFailure();
  if (cause) zol::support::RecordFailure(std::move(cause->cause), std::move(cause->file));
}

void ToDriver::RefreshAfterFailure() noexcept {
  try {
    if (root_ != nullptr) root_->Refresh();
  } catch (...) {
  }
}

int32_t ToDriver::TransactionBegin(orv::plinth::StringBase& text) {
  if (root_ == nullptr)
    return DriverTransaction::Refuse("the driver object is not initialised", text);
  return transaction_.Begin(zol::ini::IniFiles::Of(env_), ConfigurationFiles(), text);
}

int32_t ToDriver::TransactionCommit(orv::plinth::StringBase& text) {
  const int32_t code = transaction_.Commit(text);
  if (code != DataCache::Ok) RefreshAfterFailure();
  return code;
}

int32_t ToDriver::TransactionDiscard(orv::plinth::StringBase& text) {
  const int32_t code = transaction_.Discard(text);
  RefreshAfterFailure();
  return code;
}

int32_t ToDriver::DetermineSupportedFunctions(int32_t function) noexcept {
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

ModelRoot& ToDriver::Root() {
  if (root_ == nullptr) throw DataCache::ErrInvalidState;
  return *root_;
}

// Catches everything because an exception leaving a noexcept function would end the process, and
// because IsInstanceIdValid calls this without a Guard.
DataCache::InstElem* ToDriver::LiveInstance(Handle* handle) noexcept {
  try {
    return root_ == nullptr ? nullptr : root_->LiveInstanceOf(handle);
  } catch (...) {
    return nullptr;
  }
}

DataCache::InstElem& ToDriver::CheckedInstance(Handle* handle) {
  DataCache::InstElem* instance = LiveInstance(handle);
  if (instance == nullptr) throw DataCache::ErrInvalidInstance;
  return *instance;
}

void ToDriver::Initialize(int32_t* status) noexcept {
  Request(status, [&] {
    // A second Initialize must not leak the first root; its handles then fail the check because
    // the check looks instances up in the current root only.
    root_ = std::make_unique<ModelRoot>(env_);
    additionalStoreTypesFile_ =
        PlgCfg::NativePath(ToXMLStream(parameters_.view()).Get(u"additional_store_types"));
    DataCache::ConfigureModel(*root_, parameters_.view());
  });
}

void ToDriver::LoadModel(zol::AppModel* model, void*, int32_t mode, int32_t* status) noexcept {
  ReadRequest(status, [&] {
    if (mode == 1) DataCache::BindModel(Root(), model);
  });
}

void ToDriver::SaveModel(void*, void*, int32_t mode, int32_t* status) noexcept {
  ReadRequest(status, [&] {
    if (mode == 0) Root();
    if (mode == 1) throw DataCache::ErrNotAvailable;
  });
}

void ToDriver::CountInstances(zol::AppElement* element, zol::Selection* selection, int32_t* count,
                              int32_t* status) noexcept {
  ReadRequest(status, [&] {
    if (count == nullptr) throw DataCache::ErrNullPointer;
    DataCache::EntityElem& entity = Root().LookupEntityOf(element);
    *count = entity.CountInstances(DataCache::SelectionText(selection));
  });
}

void ToDriver::GetInstance(zol::AppElement* element, zol::Selection* selection, int32_t start,
                           int32_t maxCount, int32_t* position, zol::ValueSeq* handles,
                           int32_t* status) noexcept {
  ReadRequest(status, [&] {
    if (position == nullptr || handles == nullptr) throw DataCache::ErrNullPointer;
    DataCache::EntityElem& entity = Root().LookupEntityOf(element);
    if (start < 0) throw DataCache::ErrOutOfRange;
    const std::vector<DataCache::InstElem*> list =
        entity.GetInstances(DataCache::SelectionText(selection));
    const auto size = orv::plinth::NumericCast<int32_t>(list.size());
    if (start >= size) {
      *position = size;
      return;
    }
    DataCache::ValueSeqDa& sequence = DataCache::ValueSeqDa::FromHost(*handles);
    void* slots = sequence.ReserveOrThrow(DataCache::DT_ID, std::min(maxCount, size));
    *position = start;
    const int32_t stored = std::min(maxCount, size - start);
    DataCache::StoreHandles(
        sequence, slots,
        std::span(list).subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(stored)));
  });
}

void ToDriver::CreateInstance(Handle** out, void*, zol::AppElement* element,
                              zol::InitialValues* initialValues, int32_t* status) noexcept {
  Request(status, [&] {
    if (out == nullptr) throw DataCache::ErrNullPointer;
    DataCache::EntityElem& entity = Root().LookupEntityOf(element);
    *out = DataCache::ToIPluginInstanceImp::Create(*entity.CreateInstance(initialValues));
  });
}

void ToDriver::MakeExtern(Handle* handle, zol::ValueIterator* iterator, int32_t* status) noexcept {
  ReadRequest(status, [&] { CheckedInstance(handle).MakeExtern(iterator); });
}

void ToDriver::MakeIntern(Handle* handle, int32_t count, zol::AttrValues** requests,
                          int32_t* status) noexcept {
  ReadRequest(status, [&] {
    if (count < 0) throw DataCache::ErrOutOfRange;
    if (count > 0 && requests == nullptr) throw DataCache::ErrNullPointer;
    const std::vector<zol::AttrValues*> list(requests, requests + count);
    CheckedInstance(handle).MakeIntern(list);
  });
}

void ToDriver::DeleteInstance(Handle* handle, int32_t* status) noexcept {
  Request(status, [&] {
    // The check found the instance in the entity its handle names, which is its own entity.
    DataCache::InstElem& instance = CheckedInstance(handle);
    instance.GetEntity().DeleteInstance(&instance);
  });
}

int32_t ToDriver::IsInstanceIdValid(Handle* handle) noexcept {
  return LiveInstance(handle) != nullptr ? 1 : 0;
}

void ToDriver::GetValues(Handle* handle, zol::AttrValues* values, int32_t* status) noexcept {
  ReadRequest(status, [&] {
    DataCache::InstElem& instance = CheckedInstance(handle);
    if (values == nullptr) throw DataCache::ErrNullPointer;
    instance.GetValues(DataCache::AttrValuesDa::FromHost(*values));
  });
}

void ToDriver::SetValues(Handle* handle, zol::AttrValues* values, int32_t* status) noexcept {
  Request(status, [&] {
    DataCache::InstElem& instance = CheckedInstance(handle);
    if (values == nullptr) throw DataCache::ErrNullPointer;
    instance.SetValues(DataCache::AttrValuesDa::FromHost(*values));
  });
}

void ToDriver::CountValues(Handle* handle, zol::AppAttribute* attribute, int32_t* count,
                           int32_t* status) noexcept {
  ReadRequest(status, [&] {
    DataCache::InstElem& instance = CheckedInstance(handle);
    if (count == nullptr) throw DataCache::ErrNullPointer;
    *count = instance.CountValues(attribute);
  });
}

void ToDriver::SetChannelLength(Handle* handle, zol::AppAttribute* attribute, uint32_t length,
                                int32_t* status) noexcept {
  Request(status, [&] { CheckedInstance(handle).SetChannelLength(attribute, &length); });
}

void ToDriver::InsertInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                               uint32_t count, int32_t* status) noexcept {
  Request(status, [&] { CheckedInstance(handle).InsertInChannel(attribute, &position, count); });
}

void ToDriver::DeleteInChannel(Handle* handle, zol::AppAttribute* attribute, uint32_t position,
                               uint32_t count, int32_t* status) noexcept {
  Request(status, [&] { CheckedInstance(handle).DeleteInChannel(attribute, &position, &count); });
}

void ToDriver::Refresh() noexcept {
  ReadRequest(nullptr, [&] { Root().Refresh(); });
}

void ToDriver::GetPersistentInstanceKey(Handle* handle, zol::WideString* key,
                                        int32_t* status) noexcept {
  ReadRequest(status, [&] {
    DataCache::InstElem& instance = CheckedInstance(handle);
    orv::plinth::StringBase& out = DataCache::HostString(key);
    orv::plinth::StringBase text;
    instance.GetPersistentInstanceKey(text);
    out = text;
  });
}

void ToDriver::GetInstanceByPersistentInstanceKey(const zol::WideString* key, Handle** out,
                                                  int32_t* status) noexcept {
  ReadRequest(status, [&] {
    if (key == nullptr) throw DataCache::ErrNotFound;
    const orv::plinth::StringBase& text = DataCache::HostString(key);
    if (text.empty()) throw DataCache::ErrNotFound;
    if (out == nullptr) throw DataCache::ErrNullPointer;
    DataCache::InstElem& instance = Root().GetInstanceByPersistentKey(text);
    *out = DataCache::ToIPluginInstanceImp::Create(instance);
  });
}

}  // namespace PLUGIN
