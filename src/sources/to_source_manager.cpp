#include "sources/to_source_manager.h"

#include "support/decimal_text.h"
#include "sources/environment.h"
#include "sources/ini_access.h"
#include "sources/paths.h"
#include "sources/resource_extract.h"
#include "sources/store_type_names.h"
#include "sources/to_ini_source.h"
#include "support/compare.h"
#include "support/failure_cause.h"
#include "support/exceptions.h"

namespace PlgCfg {

using zol::support::DecimalText;
using zol::support::LeadingInt32;

using orv::plinth::EqualsNoCase;

namespace {

constexpr const char16_t* kIndexService = u"IndexService";

}  // namespace

// The new manager starts with count 1, which belongs to the caller and is given back through
// Release.
iSourceManager* CreateSourceManager(zol::platform::Env& env) { return new ToSourceManager(env); }

ToSourceManager::ToSourceManager(zol::platform::Env& env)
    : env_(env), binPath_(GetCurrentFolder(env)) {}

ToSourceManager::~ToSourceManager() = default;

uint32_t ToSourceManager::AddRef() { return ++refCount_; }

// The count is a plain integer, so AddRef and Release need one thread or outside locking. After
// the delete no member may be touched, which is why the last call returns a literal 0.
uint32_t ToSourceManager::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  return 0;
}

bool ToSourceManager::HostShowsGatedStoreTypes() const noexcept {
  // Any one part is enough: 1.0.1 hides the gated types, while 1.0.2, 1.1.0 and 2.0.0 show them.
  // Before any host version is set, 0.0.0 hides them.
  return hostMajor_ > 1 || hostMinor_ >= 1 || hostUpdate_ >= 2;
}

bool ToSourceManager::IsStoreTypeVisible(const StringBase& name, const StringBase& file) const {
  if (HostShowsGatedStoreTypes()) return true;
  const bool gated = EqualsNoCase(name.view(), u"DAT") ||
                     IsEasyPlugInModule(ini::ReadKey(env_, name, u"PlugIn", file));
  return !gated;
}

std::vector<StringBase> ToSourceManager::GetStoreTypeNames() {
  EnsureConfigurationFiles();
  std::vector<StringBase> names;
  for (StringBase& name : ini::SectionNames(env_, storeTypesFile_)) {
    // The visibility check must come before the move, which empties `name`.
    if (IsStoreTypeVisible(name, storeTypesFile_)) names.push_back(std::move(name));
  }
  if (!additionalStoreTypesFile_.empty()) {
    for (StringBase& name : ini::SectionNames(env_, additionalStoreTypesFile_)) {
      // Entries of the additional file count only when their `PlugIn` is an easy plug-in module;
      // OpenStoreType applies the same condition, so other sections there are neither listed nor
      // opened.
      if (IsEasyPlugInModule(ini::ReadKey(env_, name, u"PlugIn", additionalStoreTypesFile_)) &&
          IsStoreTypeVisible(name, additionalStoreTypesFile_)) {
        names.push_back(std::move(name));
      }
    }
  }
  return names;
}

std::vector<StringBase> ToSourceManager::GetSourceNames(const StringBase& storeType) {
  if (!IsStoreTypeVisible(storeType, storeTypesFile_) && !additionalStoreTypesFile_.empty() &&
      !IsStoreTypeVisible(storeType, additionalStoreTypesFile_)) {
    return {};
  }
  std::vector<StringBase> names = ini::SectionNames(env_, storesFile_);
  // An empty store type means no filter, and the names are returned without opening a record.
  if (storeType.empty()) return names;
  std::vector<StringBase> ofType;
  for (StringBase& name : names) {
    // Filtering goes through OpenSource, which returns null unless the stores kind is INI. With an
    // unset kind a typed query therefore gives an empty list, while the untyped one above still
    // lists the sections.
    iSource* source = OpenSource(name);
    if (source == nullptr) continue;
    if (source->IsOfType(storeType)) ofType.push_back(std::move(name));
    source->Release();
  }
  return ofType;
}

std::vector<StringBase> ToSourceManager::GetGuiComponentFiles() {
  // Works on a copy, so files gathered from the store types do not pile up in the member from call
  // to call.
  std::vector<StringBase> files = extraGuiComponentFiles_;
  for (const StringBase& name : GetStoreTypeNames()) {
    iSourceType* storeType = OpenStoreType(name);
    if (storeType == nullptr) continue;
    StringBase file = storeType->GetGuiComponentFile();
    if (!file.empty()) files.push_back(std::move(file));
    // Gives back the count of 1 that the record was created with; the file name was already copied
    // out.
    storeType->Release();
  }
  return files;
}

iSourceType* ToSourceManager::OpenStoreType(const StringBase& name) {
  if (storeTypesKind_ != StorageKindIniFile) return nullptr;
  EnsureConfigurationFiles();
  if (ini::SectionExists(env_, name, storeTypesFile_, false)) {
    return new ToIniSource(env_, name, storeTypesFile_, binPath_, this);
  }
  if (!additionalStoreTypesFile_.empty() &&
      ini::SectionExists(env_, name, additionalStoreTypesFile_, false) &&
      IsEasyPlugInModule(ini::ReadKey(env_, name, u"PlugIn", additionalStoreTypesFile_))) {
    return new ToIniSource(env_, name, additionalStoreTypesFile_, binPath_, this);
  }
  return nullptr;
}

iSource* ToSourceManager::OpenSource(const StringBase& name) {
  if (storesKind_ != StorageKindIniFile) return nullptr;
  EnsureConfigurationFiles();
  if (!ini::SectionExists(env_, name, storesFile_, false)) return nullptr;
  const StringBase* storeTypesFile = &storeTypesFile_;
  if (!additionalStoreTypesFile_.empty() &&
      !ini::SectionExists(env_, ini::ReadKey(env_, name, u"type", storesFile_), storeTypesFile_,
                          false)) {
    storeTypesFile = &additionalStoreTypesFile_;
  }
  return new ToIniSource(env_, name, *storeTypesFile, storesFile_, binPath_, this);
}

CreateSourceResult ToSourceManager::CreateSource(const StringBase& name,
                                                 const StringBase& storeType,
                                                 const StringBase& params) {
  if (storesKind_ != StorageKindIniFile) return SourceRefused;
  // A blank name would be written as the unlisted section "[]", and one with outer blanks would
  // not be found under its name, or land in the section of the trimmed name.
  if (!ini::IsExactSectionName(name)) {
    zol::support::RecordFailure(kInexactStoreNameCause);
    return SourceRefused;
  }
  if (ini::SectionExists(env_, name, storesFile_, false)) {
    zol::support::RecordFailure(kStoreNameTakenCause);
    return SourceNameTaken;
  }
  // One replacement of the file: a failure leaves no section with only some of its keys.
  const bool written = ini::WriteKeys(
      env_, name, {{u"Type", storeType}, {u"Name", name}, {u"Params", params}}, storesFile_);
  return written ? SourceCreated : SourceRefused;
}

CreateStoreTypeResult ToSourceManager::CreateStoreType(const StringBase& name,
                                                       const StringBase& plugInFile,
                                                       const StringBase& defaultCfg) {
  if (storesKind_ != StorageKindIniFile) return StoreTypeRefused;
  if (!IsValidStoreTypeName(name)) {
    zol::support::RecordFailure(kInvalidStoreTypeNameCause);
    return StoreTypeNameInvalid;
  }
  if (!ClaimStoreTypeName(env_, name, storeTypesFile_)) return StoreTypeNameTaken;
  // One replacement of the file: a failure leaves no bare section that would list as a store type.
  const bool written = ini::WriteKeys(env_, name,
                                      {{u"type", name},
                                       {u"PlugIn", plugInFile},
                                       {u"DefaultCfg", defaultCfg},
                                       {u"alias", name},
                                       {u"Caching", u"YES"},
                                       {u"ReadOnly", u"YES"}},
                                      storeTypesFile_);
  return written ? StoreTypeCreated : StoreTypeRefused;
}

bool ToSourceManager::DeleteSource(const StringBase& name) {
  return storesKind_ == StorageKindIniFile && ini::DeleteSection(env_, name, storesFile_);
}

bool ToSourceManager::DeleteStoreType(const StringBase& name) {
  return storesKind_ == StorageKindIniFile && ini::DeleteSection(env_, name, storeTypesFile_);
}

// A `which` other than the two storage constants changes nothing.
void ToSourceManager::SetStorageKind(uint32_t which, uint32_t kind) {
  if (which == StorageOfStores) storesKind_ = kind;
  if (which == StorageOfStoreTypes) storeTypesKind_ = kind;
}

bool ToSourceManager::SetSetting(uint32_t index, const StringBase& value) {
  switch (index) {
    case SettingStoresFile:
      if (storesKind_ != StorageKindIniFile) return false;
      storesFile_ = value;
      return true;
    case SettingStoreTypesFile:
      if (storeTypesKind_ != StorageKindIniFile) return false;
      storeTypesFile_ = value;
      return true;
    case SettingGuiComponentFile:
      extraGuiComponentFiles_.push_back(value);
      return true;
    case SettingBinPath:
      binPath_ = value;
      return true;
    case SettingHostMajor:
    case SettingHostMinor:
    case SettingHostUpdate: {
      // Read as the C text-to-long conversion reads a number; a negative one keeps its bit
      // pattern.
      const uint32_t number = static_cast<uint32_t>(LeadingInt32(value.view()));
      (index == SettingHostMajor   ? hostMajor_
       : index == SettingHostMinor ? hostMinor_
                                   : hostUpdate_) = number;
      return true;
    }
    case SettingAdditionalStoreTypesFile:
      if (storeTypesKind_ != StorageKindIniFile) return false;
      additionalStoreTypesFile_ = value;
      return true;
    default:
      return false;
  }
}

bool ToSourceManager::GetSetting(uint32_t index, StringBase& value) {
  switch (index) {
    case SettingStoresFile:
      if (storesKind_ != StorageKindIniFile) return false;
      value = storesFile_;
      return true;
    case SettingStoreTypesFile:
      if (storeTypesKind_ != StorageKindIniFile) return false;
      value = storeTypesFile_;
      return true;
    case SettingBinPath:
      value = binPath_;
      return true;
    case SettingHostMajor:
    case SettingHostMinor:
    case SettingHostUpdate: {
      const uint32_t number = index == SettingHostMajor   ? hostMajor_
                              : index == SettingHostMinor ? hostMinor_
                                                          : hostUpdate_;
      value = DecimalText(static_cast<int32_t>(number));
      return true;
    }
    default:
      return false;
  }
}

StringBase ToSourceManager::GetBinPath() {
  StringBase binPath;
  return GetSetting(SettingBinPath, binPath) ? binPath : StringBase();
}

void ToSourceManager::EnsureConfigurationFiles() {
  if (!ini::FileExists(env_, storesFile_) &&
      !ini::CreateFileWithBytes(env_, storesFile_, "\xFF\xFE") &&
      !ini::FileExists(env_, storesFile_)) {
    throw orv::plinth::exception::FileWriteFailed();
  }
  if (additionalStoreTypesFile_.empty()) {
    if (ini::FileExists(env_, storeTypesFile_)) return;
    if (WriteDefaultStoreTypes(kDefaultStoreTypesResource, storeTypesFile_))
      ResolveIndexService(storeTypesFile_);
    return;
  }
  if (!ini::FileExists(env_, storeTypesFile_))
    WriteDefaultStoreTypes(kDefaultStoreTypesBesideAdditionalResource, storeTypesFile_);
  if (ini::FileExists(env_, additionalStoreTypesFile_)) return;
  if (WriteDefaultStoreTypes(kDefaultStoreTypesResource, additionalStoreTypesFile_)) {
    ResolveIndexService(additionalStoreTypesFile_);
  }
}

bool ToSourceManager::WriteDefaultStoreTypes(int32_t resource, const StringBase& file) {
  // Created whole in one step and never over a file that is there: another process that lists at
  // the same moment sees no file or the complete default set, and a second creator loses the race
  // instead of replacing the first one's file. A set that could not be read, or a file that could
  // not be made, fails the caller, which would otherwise take the missing file for a configuration
  // without store types; a module that is missing or damaged has no set to give, which is no
  // failure.
  std::string bytes;
  bool unreadable = false;
  if (!LoadResource(env_, kDefaultStoreTypesModule, resource, kDefaultStoreTypesResourceType, bytes,
                    &unreadable)) {
    if (unreadable) throw orv::plinth::exception::FileReadFailed();
    return false;
  }
  bool existed = false;
  if (ini::CreateFileWithBytes(env_, file, bytes, &existed)) return true;
  // Another creator was first and finishes the file itself.
  if (existed) return false;
  // The file is in place when only the folder flush after the rename failed (or another creator
  // put the same set there since): it is finished like one created here.
  if (ini::FileExists(env_, file)) return true;
  throw orv::plinth::exception::FileWriteFailed();
}

void ToSourceManager::ResolveIndexService(const StringBase& file) {
  // The fresh file's own section: a store type of that name in another file is not touched. A
  // file that cannot be read back goes again, as one whose section cannot be removed does.
  bool present = false;
  try {
    present = ini::SectionExists(env_, kIndexService, file, false);
  } catch (const orv::plinth::exception::FileReadFailed&) {
    env_.RemoveFile(NativePath(file));
    throw;
  }
  if (!present) return;
  iSourceType* indexService = new ToIniSource(env_, kIndexService, file, binPath_, this);
  const StringBase binDir = GetSeekwellBinDir(env_);
  const StringBase plugIn = indexService->GetPlugIn();
  const StringBase plugInPath =
      binDir.empty() || plugIn.empty() ? StringBase() : JoinPath(binDir, plugIn);
  if (plugInPath.empty() || !ini::FileExists(env_, plugInPath)) {
    indexService->Release();
    // The file is made once: an IndexService left in it would stay for good, pointing at a
    // plug-in that is not there. Without the section the fresh file goes again, and the next
    // caller makes it anew.
    if (!ini::DeleteSection(env_, kIndexService, file)) {
      env_.RemoveFile(NativePath(file));
      throw orv::plinth::exception::FileWriteFailed();
    }
    return;
  }
  indexService->SetPlugIn(plugInPath);
  // References to the plug-in's own resources name it by the same file name.
  const auto pointAtPlugIn = [&](StringBase reference) {
    const StringBase::size_type at = reference.find(plugIn.view());
    if (at == StringBase::npos) return StringBase();
    return reference.substr(0, at) + plugInPath + reference.substr(at + plugIn.length());
  };
  if (StringBase cfg = pointAtPlugIn(indexService->GetDefaultCfg()); !cfg.empty())
    indexService->SetDefaultCfg(cfg);
  if (StringBase icon = pointAtPlugIn(indexService->GetIcon()); !icon.empty())
    indexService->SetIcon(icon);
  indexService->Release();
}

}  // namespace PlgCfg
