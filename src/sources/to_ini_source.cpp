#include "sources/to_ini_source.h"

#include <string_view>

#include "sources/guid_services.h"
#include "support/decimal_text.h"
#include "sources/default_cfg_file.h"
#include "sources/environment.h"
#include "sources/icon_data.h"
#include "sources/ini_access.h"
#include "sources/paths.h"
#include "sources/store_type_names.h"
#include "support/compare.h"
#include "support/failure_cause.h"

namespace PlgCfg {

using zol::support::DecimalText;
using zol::support::LeadingDecimal;
using zol::support::LeadingInt32;

using orv::plinth::EqualsNoCase;

namespace {

const char16_t* YesNo(bool value) { return value ? u"YES" : u"NO"; }

bool IsYes(const StringBase& value) { return EqualsNoCase(value.view(), u"YES"); }

// The name is appended directly because GetExeFolder ends its answer with a separator. When that
// folder is unknown, the bare default name remains.
StringBase OrDefault(zol::platform::Env& env, const StringBase& file, const char16_t* defaultName) {
  return file.empty() ? GetExeFolder(env) + defaultName : file;
}

bool IsBuiltInStoreType(const StringBase& type) {
  for (std::u16string_view name : {u"DAT", u"ATF", u"ATFX", u"MODEL", u"AOP", u"ZOL", u"KBF",
                                   u"PQM", u"PQMS", u"CSV", u"GRM", u"FILES", u"SQL"}) {
    if (EqualsNoCase(type.view(), name)) return true;
  }
  return false;
}

// Store types whose model is the fixed measurement model unless their section says otherwise.
bool HasMeasurementModel(const StringBase& name) {
  for (std::u16string_view known : {u"PQM", u"DAT", u"MDF", u"UFF58", u"CSV", u"GRM"}) {
    if (name.view() == known) return true;
  }
  return false;
}

// Built-in plug-ins carry the framework's product version, whose major number runs 9 ahead of the
// store type's own: 11.0.1 is store-type version 2.0.1.
StringBase BuiltInVersion(const StringBase& productVersion) {
  const StringBase::size_type dot = productVersion.find(u'.');
  // Text without a dot, the empty text included, is passed through unchanged.
  if (dot == StringBase::npos) return productVersion;
  // Held in 64 bits so that subtracting 9 cannot overflow, even from the lowest 32-bit number.
  const int64_t major = LeadingInt32(productVersion.substr(0, dot).view());
  return DecimalText(major - 9) + productVersion.substr(dot);
}

}  // namespace

ToIniSource::ToIniSource(zol::platform::Env& env, const StringBase& name,
                         const StringBase& storeTypesFile, const StringBase& binPath,
                         iSourceManager* manager)
    : env_(env),
      storeTypeName_(name),
      storeTypesFile_(OrDefault(env, storeTypesFile, u"sources.ini")),
      binPath_(binPath),
      manager_(manager) {
  if (manager_ != nullptr) manager_->AddRef();
}

ToIniSource::ToIniSource(zol::platform::Env& env, const StringBase& name,
                         const StringBase& storeTypesFile, const StringBase& storesFile,
                         const StringBase& binPath, iSourceManager* manager)
    : env_(env),
      storeTypesFile_(OrDefault(env, storeTypesFile, u"sources.ini")),
      sourceName_(name),
      storesFile_(OrDefault(env, storesFile, u"kvrods.ini")),
      binPath_(binPath),
      manager_(manager) {
  storeTypeName_ = ReadSource(u"Type");
  if (manager_ != nullptr) manager_->AddRef();
}

ToIniSource::~ToIniSource() {
  if (manager_ != nullptr) manager_->Release();
}

StringBase ToIniSource::Read(const char16_t* key) const {
  return ini::ReadKey(env_, storeTypeName_, key, storeTypesFile_);
}

// A record writes only into its section: one that another program removed stays removed.
WriteResult ToIniSource::Write(const char16_t* key, const StringBase& value) const {
  return ini::WriteExistingKey(env_, storeTypeName_, key, value, storeTypesFile_) ? WriteDone
                                                                                  : WriteFailed;
}

WriteResult ToIniSource::WriteFlag(const char16_t* key, bool value) const {
  return Write(key, YesNo(value));
}

// Used by getters for values they worked out themselves. They ignore the result, so the caller
// gets the derived value even when it could not be saved.
WriteResult ToIniSource::WriteBack(const char16_t* key, const StringBase& value) const {
  // A source whose `Type` names no section of its store-types file has nowhere to keep the value.
  if (!ini::HasSection(env_, storeTypeName_, storeTypesFile_)) return WriteFailed;
  return Write(key, value);
}

StringBase ToIniSource::ReadSource(const char16_t* key) const {
  return ini::ReadKey(env_, sourceName_, key, storesFile_);
}

bool ToIniSource::WriteSource(const char16_t* key, const StringBase& value) const {
  return ini::WriteExistingKey(env_, sourceName_, key, value, storesFile_);
}

StringBase ToIniSource::GetDefaultFileFilter() { return Read(u"DefaultFileFilter"); }
void ToIniSource::SetDefaultFileFilter(const StringBase& filter) {
  Write(u"DefaultFileFilter", filter);
}

StringBase ToIniSource::GetFileFilter(bool user) {
  return Read(user ? u"UserFileFilter" : u"FileFilter");
}

StringBase ToIniSource::GetAllFileFilters() {
  const StringBase system = GetFileFilter(false);
  const StringBase user = GetFileFilter(true);
  // The bar is added only between two non-empty filters: "A|*.a" and "B|*.b" give "A|*.a|B|*.b",
  // while one alone comes back without a stray bar.
  if (system.empty()) return user;
  if (user.empty()) return system;
  return system + u"|" + user;
}

void ToIniSource::SetFileFilter(const StringBase& filter, bool user) {
  Write(user ? u"UserFileFilter" : u"FileFilter", filter);
}

StringBase ToIniSource::GetDefaultCfgFile() {
  if (!heldTempFile_.empty()) return heldTempFile_.path();
  return ResolveDefaultCfgFile(env_, GetDefaultCfg(), binPath_, storeTypeName_, heldTempFile_);
}

StringBase ToIniSource::GetDefaultCfg() { return Read(u"DefaultCfg"); }
WriteResult ToIniSource::SetDefaultCfg(const StringBase& reference) {
  return Write(u"DefaultCfg", reference);
}

bool ToIniSource::HasExtractedFile() { return !heldTempFile_.empty(); }

StringBase ToIniSource::GetType() { return Read(u"type"); }

RenameResult ToIniSource::RenameType(const StringBase& newName) {
  if (!IsValidStoreTypeName(newName)) {
    zol::support::RecordFailure(kInvalidStoreTypeNameCause);
    return RenameNameInvalid;
  }
  if (EqualsNoCase(newName.view(), storeTypeName_.view())) {
    // The own name renames nothing. A section that lacks its type key reads an empty name, and
    // naming it is how a caller repairs that: the key is written, equal to the section name.
    if (!GetType().empty() || !ini::HasSection(env_, storeTypeName_, storeTypesFile_))
      return RenameDone;
    return Write(u"type", storeTypeName_) == WriteDone ? RenameDone : RenameFailed;
  }
  if (!ClaimStoreTypeName(env_, newName, storeTypesFile_)) return RenameNameTaken;
  const StringBase oldName = storeTypeName_;
  const StringBase oldType = GetType();
  StringBase storesFile;
  if (manager_ != nullptr) manager_->GetSetting(SettingStoresFile, storesFile);
  // The sources retyped so far, with the Type each had. A step that fails undoes every one that
  // landed (a write reported as failed may still be in place when only the folder flush failed),
  // so that no store definition is left naming a store type that is gone.
  std::vector<std::pair<iSource*, StringBase>> retyped;
  struct Releaser {
    std::vector<std::pair<iSource*, StringBase>>& sources;
    ~Releaser() {
      for (auto& entry : sources) entry.first->Release();
    }
  } releaser{retyped};
  const auto undo = [&] {
    for (auto& [source, type] : retyped) source->SetType(type);
    if (ini::HasSection(env_, newName, storeTypesFile_) &&
        !ini::HasSection(env_, oldName, storeTypesFile_)) {
      ini::RenameSection(env_, newName, oldName, storeTypesFile_,
                         {{u"type", oldType.empty() ? oldName : oldType}});
    }
  };
  try {
    // The section and its type key in one replacement of the file.
    bool renamed =
        ini::RenameSection(env_, oldName, newName, storeTypesFile_, {{u"type", newName}});
    if (renamed && manager_ != nullptr) {
      for (const StringBase& sourceName : manager_->GetSourceNames(oldName)) {
        iSource* source = manager_->OpenSource(sourceName);
        if (source == nullptr) continue;
        retyped.emplace_back(source, ini::ReadKey(env_, sourceName, u"Type", storesFile));
        if (!source->SetType(newName)) {
          renamed = false;
          break;
        }
      }
    }
    if (!renamed) {
      undo();
      return RenameFailed;
    }
  } catch (...) {
    // The failure that stopped the rename is the one reported, also when the undoing fails too.
    try {
      undo();
    } catch (...) {
    }
    throw;
  }
  storeTypeName_ = newName;
  return RenameDone;
}

StringBase ToIniSource::GetAlias() { return Read(u"alias"); }
WriteResult ToIniSource::SetAlias(const StringBase& alias) { return Write(u"alias", alias); }

// A stored version wins. Otherwise a CSV store type whose module reports 11.0.1 gets 2.0.1, which
// is saved and answered from the file next time. Without a module path the version stays empty,
// and the next call derives it again.
StringBase ToIniSource::GetVersion() {
  StringBase version = Read(u"version");
  if (!version.empty()) return version;
  const StringBase plugInPath = GetPlugInPath();
  if (!plugInPath.empty()) version = GetProductVersion(env_, plugInPath);
  if (IsBuiltInStoreType(GetType())) version = BuiltInVersion(version);
  WriteBack(u"version", version);
  return version;
}

WriteResult ToIniSource::SetVersion(const StringBase& version) {
  return Write(u"version", version);
}

StringBase ToIniSource::GetEasyPluginParam() { return Read(u"EasyPluginParam"); }
WriteResult ToIniSource::SetEasyPluginParam(const StringBase& param) {
  return Write(u"EasyPluginParam", param);
}

StringBase ToIniSource::GetProgId() { return Read(u"ProgId"); }
WriteResult ToIniSource::SetProgId(const StringBase& progId) { return Write(u"ProgId", progId); }

StringBase ToIniSource::GetGuiComponentFile() {
  const StringBase file = Read(u"ocx");
  // The stored name is tested as it stands before the bin path is tried; an empty one returns at
  // once, so the bin path itself is never tested as a file.
  if (file.empty() || ini::FileExists(env_, file)) return file;
  // The stored name is put right after the bin path, which carries its own trailing separator.
  StringBase belowBinPath = binPath_ + file;
  return ini::FileExists(env_, belowBinPath) ? belowBinPath : StringBase();
}

WriteResult ToIniSource::SetGuiComponentFile(const StringBase& file) { return Write(u"ocx", file); }

GUID ToIniSource::GetClsid() {
  GUID clsid{};
  StringBase text = GetClsidText();
  // A ProgId takes the same conversion as the class text, so only the input changes here.
  if (text.empty()) text = GetProgId();
  // Zeroed again on failure, so the answer does not depend on what the conversion left in clsid.
  if (CLSIDFromProgID(env_, text, &clsid) != S_OK) clsid = GUID{};
  return clsid;
}

void ToIniSource::SetClsid(const GUID& clsid) { Write(u"clsid", StringFromCLSID(clsid)); }

StringBase ToIniSource::GetClsidText() { return Read(u"clsid"); }
WriteResult ToIniSource::SetClsidText(const StringBase& clsid) { return Write(u"clsid", clsid); }

int32_t ToIniSource::GetHelpId() {
  const StringBase text = GetHelpIdText();
  // The first test tells a missing number from a stored 0: empty text gives -1, "0" gives 0.
  // Values beyond 32 bits saturate, so "5000000000" gives 2147483647.
  return LeadingDecimal(text.view()) ? LeadingInt32(text.view()) : -1;
}

void ToIniSource::SetHelpId(int32_t helpId) { Write(u"HelpId", DecimalText(helpId)); }

StringBase ToIniSource::GetHelpIdText() { return Read(u"HelpId"); }
WriteResult ToIniSource::SetHelpIdText(const StringBase& helpId) {
  return Write(u"HelpId", helpId);
}

StringBase ToIniSource::GetHelpFile() { return Read(u"HelpFile"); }
WriteResult ToIniSource::SetHelpFile(const StringBase& file) { return Write(u"HelpFile", file); }

StringBase ToIniSource::GetPlugInPath() {
  const StringBase plugIn = GetPlugIn();
  // An absolute path is returned without checking that the file exists, so a non-empty answer
  // proves existence only for a relative `PlugIn`.
  if (plugIn.empty() || IsAbsolutePath(plugIn.view())) return plugIn;
  StringBase belowBinPath = JoinPath(binPath_, plugIn);
  return ini::FileExists(env_, belowBinPath) ? belowBinPath : StringBase();
}

WriteResult ToIniSource::SetPlugIn(const StringBase& file) { return Write(u"PlugIn", file); }

StringBase ToIniSource::GetTypeName() { return GetType(); }

StringBase ToIniSource::GetIcon() { return Read(u"Icon"); }

WriteResult ToIniSource::SetIcon(const StringBase& reference) {
  const WriteResult result = Write(u"Icon", reference);
  // Emptying the bytes makes the next GetIconData load the new icon, and ends the life of pointers
  // it gave out before. After a failed write the old bytes are kept.
  if (result == WriteDone) iconBytes_.clear();
  return result;
}

bool ToIniSource::IsReadOnly() { return IsYes(Read(u"ReadOnly")); }
WriteResult ToIniSource::SetReadOnly(bool readOnly) { return WriteFlag(u"ReadOnly", readOnly); }

uint32_t ToIniSource::AddRef() { return ++refCount_; }

uint32_t ToIniSource::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  // A literal 0, because refCount_ no longer exists once the object is deleted.
  return 0;
}

bool ToIniSource::IsCaching() {
  const StringBase value = Read(u"Caching");
  // A missing key means caching is on, but any stored text other than YES turns it off.
  return value.empty() || IsYes(value);
}

WriteResult ToIniSource::SetCaching(bool caching) { return WriteFlag(u"Caching", caching); }

bool ToIniSource::IsFilterCaseSensitive() {
  // Only the one word switches case sensitivity off; a missing key or an unknown text leaves it
  // on.
  return !EqualsNoCase(Read(u"DefaultFilterCase").view(), u"CASEINSENSITIVE");
}

WriteResult ToIniSource::SetFilterCaseSensitive(bool caseSensitive) {
  return Write(u"DefaultFilterCase", caseSensitive ? u"CASESENSITIVE" : u"CASEINSENSITIVE");
}

bool ToIniSource::IsSystem() { return IsYes(Read(u"System")); }
WriteResult ToIniSource::SetSystem(bool system) { return WriteFlag(u"System", system); }

uint32_t ToIniSource::GetRefCount() {
  // Read as 64 bits and then clamped to the unsigned range: "-3" gives 0 and "4294967296" gives
  // 4294967295 instead of wrapping round to 0.
  const int64_t count = LeadingDecimal(Read(u"RefCount").view()).value_or(0);
  if (count < 0) return 0;
  return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

WriteResult ToIniSource::SetRefCount(const uint32_t& count) {
  return Write(u"RefCount", DecimalText(count));
}

StringBase ToIniSource::GetDescription() { return Read(u"Description"); }
WriteResult ToIniSource::SetDescription(const StringBase& description) {
  return Write(u"Description", description);
}

ModelType ToIniSource::GetModelType() {
  const StringBase stored = Read(u"ModelType");
  if (!stored.empty() && stored.view() != u"undefined") {
    if (EqualsNoCase(stored.view(), u"Dynamic")) return ModelTypeDynamic;
    if (EqualsNoCase(stored.view(), u"PQM_1_0")) return ModelTypePqm;
    // An unknown text is answered as undefined and left in the file; no model is derived for it.
    return ModelTypeUndefined;
  }
  if (!GetEasyPluginParam().empty() || HasMeasurementModel(storeTypeName_)) {
    // Once saved, the model no longer depends on `EasyPluginParam`, so clearing that key later
    // does not change the answer.
    WriteBack(u"ModelType", u"PQM_1_0");
    return ModelTypePqm;
  }
  return ModelTypeUndefined;
}

WriteResult ToIniSource::SetModelType(ModelType model) {
  const char16_t* text = model == ModelTypeDynamic ? u"Dynamic"
                         : model == ModelTypePqm   ? u"PQM_1_0"
                                                   : u"undefined";
  return Write(u"ModelType", text);
}

const uint8_t* ToIniSource::GetIconData(uint32_t& size, bool& notExtracted) {
  notExtracted = false;
  if (iconBytes_.empty())
    LoadIconData(env_, GetIcon(), binPath_, storeTypeName_, iconBytes_, &notExtracted);
  size = static_cast<uint32_t>(iconBytes_.size());
  return iconBytes_.empty() ? nullptr : iconBytes_.data();
}

bool ToIniSource::IsProtected() {
  const StringBase stored = Read(u"Protected");
  if (!stored.empty()) return IsYes(stored);
  const bool isProtected = storeTypeName_.view() == u"ZOLCONFIG";
  // Both outcomes are saved, so later calls answer from the file, even after the store type is
  // renamed.
  WriteBack(u"Protected", YesNo(isProtected));
  return isProtected;
}

WriteResult ToIniSource::SetProtected(bool isProtected) {
  return WriteFlag(u"Protected", isProtected);
}

bool ToIniSource::GetEditMode() { return IsYes(Read(u"EditMode")); }
WriteResult ToIniSource::SetEditMode(bool editMode) { return WriteFlag(u"EditMode", editMode); }

bool ToIniSource::IsEasyPlugin() {
  return GetPlugInPath().find(u"zlpEasy.dll") != StringBase::npos;
}
bool ToIniSource::IsGraphonPlugin() {
  return GetPlugInPath().find(u"GraphonStorlet.dll") != StringBase::npos;
}

StringBase ToIniSource::GetPlugIn() { return Read(u"PlugIn"); }

StringBase ToIniSource::GetName() { return sourceName_; }

bool ToIniSource::IsOfType(const StringBase& storeType) {
  return EqualsNoCase(storeTypeName_.view(), storeType.view());
}

bool ToIniSource::SetType(const StringBase& storeType) { return WriteSource(u"Type", storeType); }

StringBase ToIniSource::GetParams() { return ReadSource(u"Params"); }
bool ToIniSource::SetParams(const StringBase& params) { return WriteSource(u"Params", params); }

RenameResult ToIniSource::RenameSource(const StringBase& newName) {
  if (ini::IsBlankName(newName)) {
    zol::support::RecordFailure(kInexactStoreNameCause);
    return RenameNameInvalid;
  }
  // The profile functions take names that differ only in letter case for one section, so such a
  // name belongs to another source unless it is this source's own.
  if (ini::SectionExists(env_, newName, storesFile_, true) ||
      (!EqualsNoCase(newName.view(), sourceName_.view()) &&
       ini::SectionExists(env_, newName, storesFile_, false))) {
    zol::support::RecordFailure(kStoreNameTakenCause);
    return RenameNameTaken;
  }
  if (!ini::RenameSection(env_, sourceName_, newName, storesFile_)) return RenameFailed;
  sourceName_ = newName;
  WriteSource(u"Name", newName);
  return RenameDone;
}

bool ToIniSource::IsSourceProtected() {
  const StringBase stored = ReadSource(u"Protected");
  if (!stored.empty()) return IsYes(stored);
  const StringBase type = ReadSource(u"Type");
  const bool isDefaultSource =
      (EqualsNoCase(type.view(), u"FILES") && EqualsNoCase(sourceName_.view(), u"My Computer")) ||
      (EqualsNoCase(type.view(), u"IndexService") &&
       EqualsNoCase(sourceName_.view(), u"My Seekwell"));
  if (isDefaultSource) SetSourceProtected(true);
  return isDefaultSource;
}

WriteResult ToIniSource::SetSourceProtected(bool isProtected) {
  return WriteSource(u"Protected", YesNo(isProtected)) ? WriteDone : WriteFailed;
}

}  // namespace PlgCfg
