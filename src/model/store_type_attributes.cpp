// The attributes of a store-type instance.
#include <algorithm>
#include <string_view>

#include <zol/status.h>

#include "model/attribute_table.h"
#include "model/data_store_manager.h"
#include "model/file_filter.h"
#include "model/handle_values.h"
#include "model/host_texts.h"
#include "model/model_root.h"
#include "model/store_type.h"
#include "support/compare.h"
#include "support/failure_cause.h"
#include "support/numeric_cast.h"

namespace DataCache {

namespace {

enum class Attribute {
  Name,
  Version,
  Description,
  DefaultFileFilter,
  FileFilters,
  StoreDefinitions,
  Alias,
  EasyPluginParam,
  ImportSupported,
  ExportSupported,
  FilePath,
  HelpFile,
  HelpId,
  DefaultConfiguration,
  Caching,
  FilterCaseSensitive,
  GuiFilePath,
  GuiProgId,
  GuiClsid,
  Manager,
  System,
  RefCount,
  Model,
  Type,
  IconFile,
  Icon,
  ScriptFile,
  Protected,
  EditMode,
  InstanceAttributes,
};

using AttributeEntry = NamedAttribute<Attribute>;

constexpr AttributeEntry kAttributes[] = {
    {u"name", Attribute::Name},
    {u"version", Attribute::Version},
    {u"description", Attribute::Description},
    {u"defaultfilefilter", Attribute::DefaultFileFilter},
    {u"filefilters", Attribute::FileFilters},
    {u"storedefinitions", Attribute::StoreDefinitions},
    {u"alias", Attribute::Alias},
    {u"easypluginparam", Attribute::EasyPluginParam},
    {u"importsupported", Attribute::ImportSupported},
    {u"exportsupported", Attribute::ExportSupported},
    {u"filepath", Attribute::FilePath},
    {u"helpfile", Attribute::HelpFile},
    {u"helpid", Attribute::HelpId},
    {u"defaultconfiguration", Attribute::DefaultConfiguration},
    {u"caching", Attribute::Caching},
    {u"filtercasesensitive", Attribute::FilterCaseSensitive},
    {u"guifilepath", Attribute::GuiFilePath},
    {u"guiprogid", Attribute::GuiProgId},
    {u"guiclsid", Attribute::GuiClsid},
    {u"manager", Attribute::Manager},
    {u"system", Attribute::System},
    {u"refcount", Attribute::RefCount},
    {u"model", Attribute::Model},
    {u"type", Attribute::Type},
    {u"iconfile", Attribute::IconFile},
    {u"icon", Attribute::Icon},
    {u"scriptfile", Attribute::ScriptFile},
    {u"protected", Attribute::Protected},
    {u"editmode", Attribute::EditMode},
    {u"instance_attributes", Attribute::InstanceAttributes},
};

Attribute Find(const orv::plinth::StringBase& name) {
  return FindAttribute(kAttributes, name).attribute;
}

constexpr std::u16string_view kModelDynamic = u"Dynamic";
constexpr std::u16string_view kModelPqm = u"PQM_1_0";

std::u16string_view Flag(bool value) { return value ? u"1" : u"0"; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool Equals(const orv::plinth::StringBase& value, std::u16string_view text) {
  return orv::plinth::EqualsNoCase(value.view(), text);
}

// A record setter's answer: a write that failed ends the request.
void Check(PlgCfg::WriteResult result) {
  if (result != PlgCfg::WriteDone) throw ErrInvalidState;
}

std::u16string_view ModelText(PlgCfg::ModelType model) {
  switch (model) {
    case PlgCfg::ModelTypeDynamic:
      return kModelDynamic;
    case PlgCfg::ModelTypePqm:
      return kModelPqm;
    default:
      return u"undefined";
  }
}

// The model a text names; the comparison respects case, so "dynamic" names none.
PlgCfg::ModelType ModelOf(const orv::plinth::StringBase& text) {
  if (text.view() == kModelDynamic) return PlgCfg::ModelTypeDynamic;
  if (text.view() == kModelPqm) return PlgCfg::ModelTypePqm;
  return PlgCfg::ModelTypeUndefined;
}

constexpr std::u16string_view kDefaultFileFilter = u"defaultfilefilter";

bool IsDefaultFileFilter(zol::AppAttribute* attribute) {
  return orv::plinth::EqualsNoCase(AttributeName(attribute).view(), kDefaultFileFilter);
}

// The record's icon bytes and their count. An icon that is there but could not be copied out of
// its module (the temporary folder is full or not writable) is 65: read as no bytes, it would
// tell the host that the store type has no icon.
const uint8_t* IconBytes(PlgCfg::iSourceType& record, uint32_t& size) {
  bool notExtracted = false;
  const uint8_t* bytes = record.GetIconData(size, notExtracted);
  if (notExtracted) throw ErrInvalidState;
  return bytes;
}

}  // namespace

void I_STORE_TYPE_ZOL::LoadParameterization() {
  parameterization_.Load(record_->GetEasyPluginParam());
}

InstElem::String I_STORE_TYPE_ZOL::VersionText() {
  if (!record_->IsEasyPlugin() && !record_->IsGraphonPlugin()) return record_->GetVersion();
  LoadParameterization();
  return parameterization_.GetLastExportTimeText();
}

InstElem::String I_STORE_TYPE_ZOL::PlugInKind() {
  if (record_->IsEasyPlugin()) {
    LoadParameterization();
    return String(parameterization_.IsVBCrypt() ? u"VBCrypt" : u"VBS");
  }
  return String(record_->IsGraphonPlugin() ? u"Graphon" : u"C++");
}

void I_STORE_TYPE_ZOL::WriteIcon(AttrValuesDa& request) {
  uint32_t size = 0;
  const uint8_t* bytes = IconBytes(*record_, size);
  const auto start = static_cast<uint32_t>(request.GetStartIndex());
  if (start > size) throw ErrOutOfRange;
  const uint32_t available = size - start;
  const auto wanted = static_cast<uint32_t>(std::max(request.GetCount(), 0));
  const uint32_t written = std::min(available, wanted);
  // A read that copies nothing (no icon, a window at the end, no bytes asked for) still answers:
  // an empty byte sequence replaces whatever the request held, as every other value read does.
  if (written == 0) return request.GetSequence().Assign(DT_BYTE, nullptr, 0);
  request.GetSequence().Assign(DT_BYTE, bytes + start, static_cast<int32_t>(written));
}

void I_STORE_TYPE_ZOL::GetValues(AttrValuesDa& request) {
  ValueSeqDa& values = request.GetSequence();
  switch (Find(request.GetAttributeName())) {
    case Attribute::Name:
      return values.AssignString(GetName().view());
    case Attribute::Version:
      return values.AssignString(VersionText().view());
    case Attribute::Description:
      return values.AssignString(record_->GetDescription().view());
    case Attribute::DefaultFileFilter:
      return FillRelationValues(DefaultFileFilters(), request);
    case Attribute::FileFilters:
      return FillRelationValues(FileFilters(), request);
    case Attribute::StoreDefinitions:
      return FillRelationValues(StoreDefinitions(), request);
    case Attribute::Alias:
      return values.AssignString(record_->GetAlias().view());
    case Attribute::EasyPluginParam:
      return values.AssignString(record_->GetEasyPluginParam().view());
    case Attribute::ImportSupported:
      return values.AssignString(Flag(true));
    case Attribute::ExportSupported:
      return values.AssignString(Flag(!record_->IsReadOnly()));
    case Attribute::FilePath:
      return values.AssignString(record_->GetPlugInPath().view());
    case Attribute::HelpFile:
      return values.AssignString(record_->GetHelpFile().view());
    case Attribute::HelpId:
      return values.AssignString(record_->GetHelpIdText().view());
    case Attribute::DefaultConfiguration:
      return values.AssignString(record_->GetDefaultCfg().view());
    case Attribute::Caching:
      return values.AssignString(Flag(record_->IsCaching()));
    case Attribute::FilterCaseSensitive:
      return values.AssignString(Flag(record_->IsFilterCaseSensitive()));
    case Attribute::GuiFilePath:
      return values.AssignString(record_->GetGuiComponentFile().view());
    case Attribute::GuiProgId:
      return values.AssignString(record_->GetProgId().view());
    case Attribute::GuiClsid:
      return values.AssignString(record_->GetClsidText().view());
    case Attribute::Manager:
      if (manager_ == nullptr) throw ErrInvalidState;
      return AssignHandle(values, *manager_);
    case Attribute::System:
      return values.AssignString(Flag(record_->IsSystem()));
    case Attribute::RefCount:
      return values.AssignLong(static_cast<int32_t>(record_->GetRefCount()));
    case Attribute::Model:
      return values.AssignString(ModelText(record_->GetModelType()));
    case Attribute::Type:
      return values.AssignString(PlugInKind().view());
    case Attribute::IconFile:
      return values.AssignString(record_->GetIcon().view());
    case Attribute::Icon:
      return WriteIcon(request);
    case Attribute::ScriptFile:
      return values.AssignString(parameterization_.GetProgramFileName().view());
    case Attribute::Protected:
      return values.AssignString(Flag(record_->IsProtected()));
    case Attribute::EditMode:
      return values.AssignString(Flag(record_->GetEditMode()));
    case Attribute::InstanceAttributes:
      return;
  }
}

int32_t I_STORE_TYPE_ZOL::CountValues(zol::AppAttribute* attribute) {
  switch (Find(AttributeName(attribute))) {
    case Attribute::DefaultFileFilter:
      return static_cast<int32_t>(DefaultFileFilters().size());
    case Attribute::FileFilters:
      return orv::plinth::NumericCast<int32_t>(FileFilters().size());
    case Attribute::StoreDefinitions:
      return orv::plinth::NumericCast<int32_t>(StoreDefinitions().size());
    case Attribute::Icon: {
      uint32_t size = 0;
      IconBytes(*record_, size);
      return orv::plinth::NumericCast<int32_t>(size);
    }
    case Attribute::ScriptFile:
      throw ErrUnknownAttribute;
    case Attribute::InstanceAttributes:
      return 0;
    default:
      return 1;
  }
}

void I_STORE_TYPE_ZOL::WriteDefaultFileFilter(AttrValuesDa& request) {
  const std::vector<InstElem*> filters = InstancesFromHandles(GetEntity().GetModelRoot(), request);
  if (filters.empty()) return;
  if (filters.size() > 1) throw ErrOutOfRange;
  const auto* filter = dynamic_cast<const I_FILE_FILTER_ZOL*>(filters.front());
  if (filter == nullptr) throw ErrNotFound;
  String pattern(u"*.");
  pattern.append(filter->Extension());
  if (!WriteDefaultFilterPattern(pattern)) throw ErrInvalidState;
}

void I_STORE_TYPE_ZOL::ClearDefaultFileFilter() {
  if (IsStale() || !WriteDefaultFilterPattern(String())) throw ErrInvalidState;
}

void I_STORE_TYPE_ZOL::SetValues(AttrValuesDa& request) {
  const Attribute attribute = Find(request.GetAttributeName());
  const ValueSeqDa& values = request.GetSequence();
  switch (attribute) {
    case Attribute::FileFilters:
    case Attribute::StoreDefinitions:
    case Attribute::ImportSupported:
    case Attribute::Manager:
    case Attribute::Type:
      return;
    case Attribute::Icon:
      zol::support::RecordFailure("the icon is read-only: it comes from the plug-in module");
      throw ErrInvalidState;
    case Attribute::ScriptFile:
      throw ErrUnknownAttribute;
    case Attribute::InstanceAttributes:
      throw ErrNotAllowed;
    default:
      break;
  }
  // Every attribute left writes the record. Without its section (an empty name) the write would
  // bring the section back, bare, and it would list as a store type of its own.
  if (IsStale()) throw ErrInvalidState;
  switch (attribute) {
    case Attribute::DefaultFileFilter:
      return WriteDefaultFileFilter(request);
    case Attribute::RefCount: {
      const auto count = static_cast<uint32_t>(values.GetFirstInt32());
      return Check(record_->SetRefCount(count));
    }
    case Attribute::Protected:
      if (request.GetCount() <= 0) return Check(record_->SetProtected(false));
      break;
    default:
      break;
  }
  const String value = values.GetFirstString();
  switch (attribute) {
    case Attribute::Name: {
      // The store-types file keeps a section name without blanks around it: the store type would
      // come back under another name, and lose its instance and key at the next refresh.
      const std::u16string_view name = value.view();
      if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()))) {
        zol::support::RecordFailure("the name begins or ends with a blank, which the file drops");
        throw ErrInvalidState;
      }
      if (record_->RenameType(value) != PlgCfg::RenameDone) throw ErrInvalidState;
      StoreTypes().RenameKey(listedName_, value);
      listedName_ = value;
      return;
    }
    case Attribute::Version:
      return Check(record_->SetVersion(value));
    case Attribute::Description:
      return Check(record_->SetDescription(value));
    case Attribute::Alias:
      return Check(record_->SetAlias(value));
    case Attribute::EasyPluginParam:
      return Check(record_->SetEasyPluginParam(value));
    case Attribute::ExportSupported:
      return Check(record_->SetReadOnly(Equals(value, u"0")));
    case Attribute::FilePath:
      return Check(record_->SetPlugIn(value));
    case Attribute::HelpFile:
      return Check(record_->SetHelpFile(value));
    case Attribute::HelpId:
      return Check(record_->SetHelpIdText(value));
    case Attribute::DefaultConfiguration:
      return Check(record_->SetDefaultCfg(value));
    case Attribute::Caching:
      return Check(record_->SetCaching(Equals(value, u"1")));
    case Attribute::FilterCaseSensitive:
      return Check(record_->SetFilterCaseSensitive(Equals(value, u"1")));
    case Attribute::GuiFilePath:
      return Check(record_->SetGuiComponentFile(value));
    case Attribute::GuiProgId:
      return Check(record_->SetProgId(value));
    case Attribute::GuiClsid:
      return Check(record_->SetClsidText(value));
    case Attribute::System:
      return Check(record_->SetSystem(Equals(value, u"1")));
    case Attribute::Model:
      return Check(record_->SetModelType(ModelOf(value)));
    case Attribute::IconFile:
      // The reference is stored as given; whether it names an icon shows when it is read.
      return Check(record_->SetIcon(value));
    case Attribute::Protected:
      return Check(record_->SetProtected(Equals(value, u"1")));
    case Attribute::EditMode:
      return Check(record_->SetEditMode(Equals(value, u"1")));
    default:
      return;
  }
}

void I_STORE_TYPE_ZOL::SetChannelLength(zol::AppAttribute* attribute, uint32_t* length) {
  if (length == nullptr) throw ErrNullPointer;
  if (IsDefaultFileFilter(attribute) && *length == 0) ClearDefaultFileFilter();
}

void I_STORE_TYPE_ZOL::DeleteInChannel(zol::AppAttribute* attribute, uint32_t* position,
                                       uint32_t* count) {
  if (position == nullptr || count == nullptr) throw ErrNullPointer;
  if (!IsDefaultFileFilter(attribute)) return;
  if (*position != 1 || *count != 1) throw ErrOutOfRange;
  ClearDefaultFileFilter();
}

void I_STORE_TYPE_ZOL::InsertInChannel(zol::AppAttribute*, uint32_t*, uint32_t) {}

}  // namespace DataCache
