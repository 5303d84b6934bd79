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

// ModelText hands out these texts and ModelOf matches them, so a model that was read can be
// written back unchanged. The text "undefined" also survives the round trip, because ModelOf turns
// any unmatched text into ModelTypeUndefined.
constexpr std::u16string_view kModelDynamic = u"Dynamic";
constexpr std::u16string_view kModelPqm = u"PQM_1_0";

// Flags travel as the texts "1" and "0", which SetValues compares against when they come back.
std::u16string_view Flag(bool value) { return value ? u"1" : u"0"; }

// Only space and tab count as blanks; a line break at either end of a name is not caught by this
// test.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool Equals(const orv::plinth::StringBase& value, std::u16string_view text) {
  return orv::plinth::EqualsNoCase(value.view(), text);
}

// A record setter's answer: a write that failed ends the request.
void Check(PlgCfg::WriteResult result) {
  // Every result other than WriteDone becomes the same exception, so the setters' finer reasons do
  // not reach the caller.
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

// Compares the name directly instead of going through Find, because the channel methods treat just
// this one attribute specially and let the others pass.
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

using Record = PlgCfg::iSourceType;
using Text = orv::plinth::StringBase;

// Every attribute that writes the record asks this first. Without its section (an empty name)
// the write would bring the section back, bare, and it would list as a store type of its own.
void RequireLive(I_STORE_TYPE_ZOL& storeType) {
  if (storeType.IsStale()) throw ErrInvalidState;
}

// The readings, counts and writes that the attribute table is made of.

template <Text (Record::*Getter)()>
void ReadText(I_STORE_TYPE_ZOL& storeType, AttrValuesDa& request) {
  request.GetSequence().AssignString((storeType.Record().*Getter)().view());
}

template <bool (Record::*Getter)()>
void ReadFlag(I_STORE_TYPE_ZOL& storeType, AttrValuesDa& request) {
  request.GetSequence().AssignString(Flag((storeType.Record().*Getter)()));
}

void ReadNothing(I_STORE_TYPE_ZOL&, AttrValuesDa&) {}

int32_t CountOne(I_STORE_TYPE_ZOL&) { return 1; }

template <std::vector<InstElem*> (I_STORE_TYPE_ZOL::*Related)()>
int32_t CountRelated(I_STORE_TYPE_ZOL& storeType) {
  return orv::plinth::NumericCast<int32_t>((storeType.*Related)().size());
}

template <cErrCodeDa Status>
int32_t CountRefused(I_STORE_TYPE_ZOL&) {
  throw Status;
}

template <PlgCfg::WriteResult (Record::*Setter)(const Text&)>
void WriteText(I_STORE_TYPE_ZOL& storeType, AttrValuesDa& request) {
  RequireLive(storeType);
  Check((storeType.Record().*Setter)(request.GetSequence().GetFirstString()));
}

// A flag is set by "1" (any case of it), cleared by any other text.
template <PlgCfg::WriteResult (Record::*Setter)(bool)>
void WriteFlag(I_STORE_TYPE_ZOL& storeType, AttrValuesDa& request) {
  RequireLive(storeType);
  Check((storeType.Record().*Setter)(Equals(request.GetSequence().GetFirstString(), u"1")));
}

// Attributes that follow from others (or relations kept elsewhere) take a write and keep their
// value.
void WriteNothing(I_STORE_TYPE_ZOL&, AttrValuesDa&) {}

template <cErrCodeDa Status>
void WriteRefused(I_STORE_TYPE_ZOL&, AttrValuesDa&) {
  throw Status;
}

}  // namespace

// Reads the parameter text from the record afresh on each call. Writing EasyPluginParam changes
// only the record, so code that relies on parameterization_ has to call this first to see the
// current text.
void I_STORE_TYPE_ZOL::LoadParameterization() {
  parameterization_.Load(record_->GetEasyPluginParam());
}

InstElem::String I_STORE_TYPE_ZOL::VersionText() {
  // Only a type that is neither an easy plug-in nor a Graphon one shows the record's own version;
  // the other two show the last export time from their parameters.
  if (!record_->IsEasyPlugin() && !record_->IsGraphonPlugin()) return record_->GetVersion();
  LoadParameterization();
  return parameterization_.GetLastExportTimeText();
}

InstElem::String I_STORE_TYPE_ZOL::PlugInKind() {
  // The easy plug-in test comes first and wins if both flags are set. Only this kind needs the
  // parameters loaded, since they tell VBCrypt from VBS.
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

void I_STORE_TYPE_ZOL::WriteDefaultFileFilter(AttrValuesDa& request) {
  // The request carries handles, not text, so they are resolved to instances through the model
  // root first. No handle leaves the current default as it is; clearing goes through
  // ClearDefaultFileFilter.
  const std::vector<InstElem*> filters = InstancesFromHandles(GetEntity().GetModelRoot(), request);
  if (filters.empty()) return;
  if (filters.size() > 1) throw ErrOutOfRange;
  // A handle can lead to an instance of another kind; the cast then gives null and the request
  // ends with ErrNotFound.
  const auto* filter = dynamic_cast<const I_FILE_FILTER_ZOL*>(filters.front());
  if (filter == nullptr) throw ErrNotFound;
  // The record keeps a pattern and not a reference to the filter: the extension "txt" is stored as
  // "*.txt".
  String pattern(u"*.");
  pattern.append(filter->Extension());
  if (!WriteDefaultFilterPattern(pattern)) throw ErrInvalidState;
}

void I_STORE_TYPE_ZOL::ClearDefaultFileFilter() {
  // The channel methods get here without passing the stale check in SetValues, so it is repeated.
  // It stands first so that a stale instance never reaches the write.
  if (IsStale() || !WriteDefaultFilterPattern(String())) throw ErrInvalidState;
}

// One attribute: its name and what reading, counting and writing it do.
struct I_STORE_TYPE_ZOL::Attribute {
  std::u16string_view name;
  void (*read)(I_STORE_TYPE_ZOL& storeType, AttrValuesDa& request);
  int32_t (*count)(I_STORE_TYPE_ZOL& storeType);
  void (*write)(I_STORE_TYPE_ZOL& storeType, AttrValuesDa& request);
};

const I_STORE_TYPE_ZOL::Attribute& I_STORE_TYPE_ZOL::AttributeNamed(const String& name) {
  using Self = I_STORE_TYPE_ZOL;
  static constexpr Attribute kAttributes[] = {
      {u"name",
       [](Self& self, AttrValuesDa& request) {
         request.GetSequence().AssignString(self.GetName().view());
       },
       CountOne, [](Self& self, AttrValuesDa& request) { self.WriteName(request); }},
      {u"version",
       [](Self& self, AttrValuesDa& request) {
         request.GetSequence().AssignString(self.VersionText().view());
       },
       CountOne, WriteText<&Record::SetVersion>},
      {u"description", ReadText<&Record::GetDescription>, CountOne,
       WriteText<&Record::SetDescription>},
      {u"defaultfilefilter",
       [](Self& self, AttrValuesDa& request) {
         FillRelationValues(self.DefaultFileFilters(), request);
       },
       CountRelated<&Self::DefaultFileFilters>,
       [](Self& self, AttrValuesDa& request) {
         RequireLive(self);
         self.WriteDefaultFileFilter(request);
       }},
      {u"filefilters",
       [](Self& self, AttrValuesDa& request) { FillRelationValues(self.FileFilters(), request); },
       CountRelated<&Self::FileFilters>, WriteNothing},
      {u"storedefinitions",
       [](Self& self, AttrValuesDa& request) {
         FillRelationValues(self.StoreDefinitions(), request);
       },
       CountRelated<&Self::StoreDefinitions>, WriteNothing},
      {u"alias", ReadText<&Record::GetAlias>, CountOne, WriteText<&Record::SetAlias>},
      {u"easypluginparam", ReadText<&Record::GetEasyPluginParam>, CountOne,
       WriteText<&Record::SetEasyPluginParam>},
      {u"importsupported",
       [](Self&, AttrValuesDa& request) { request.GetSequence().AssignString(Flag(true)); },
       CountOne, WriteNothing},
      // Export is supported unless the record is read-only: "0" makes it read-only.
      {u"exportsupported",
       [](Self& self, AttrValuesDa& request) {
         request.GetSequence().AssignString(Flag(!self.Record().IsReadOnly()));
       },
       CountOne,
       [](Self& self, AttrValuesDa& request) {
         RequireLive(self);
         Check(self.Record().SetReadOnly(Equals(request.GetSequence().GetFirstString(), u"0")));
       }},
      {u"filepath", ReadText<&Record::GetPlugInPath>, CountOne, WriteText<&Record::SetPlugIn>},
      {u"helpfile", ReadText<&Record::GetHelpFile>, CountOne, WriteText<&Record::SetHelpFile>},
      {u"helpid", ReadText<&Record::GetHelpIdText>, CountOne, WriteText<&Record::SetHelpIdText>},
      {u"defaultconfiguration", ReadText<&Record::GetDefaultCfg>, CountOne,
       WriteText<&Record::SetDefaultCfg>},
      {u"caching", ReadFlag<&Record::IsCaching>, CountOne, WriteFlag<&Record::SetCaching>},
      {u"filtercasesensitive", ReadFlag<&Record::IsFilterCaseSensitive>, CountOne,
       WriteFlag<&Record::SetFilterCaseSensitive>},
      {u"guifilepath", ReadText<&Record::GetGuiComponentFile>, CountOne,
       WriteText<&Record::SetGuiComponentFile>},
      {u"guiprogid", ReadText<&Record::GetProgId>, CountOne, WriteText<&Record::SetProgId>},
      {u"guiclsid", ReadText<&Record::GetClsidText>, CountOne, WriteText<&Record::SetClsidText>},
      {u"manager",
       [](Self& self, AttrValuesDa& request) {
         if (self.manager_ == nullptr) throw ErrInvalidState;
         AssignHandle(request.GetSequence(), *self.manager_);
       },
       CountOne, WriteNothing},
      {u"system", ReadFlag<&Record::IsSystem>, CountOne, WriteFlag<&Record::SetSystem>},
      {u"refcount",
       [](Self& self, AttrValuesDa& request) {
         request.GetSequence().AssignLong(static_cast<int32_t>(self.Record().GetRefCount()));
       },
       CountOne,
       [](Self& self, AttrValuesDa& request) {
         RequireLive(self);
         Check(self.Record().SetRefCount(
             static_cast<uint32_t>(request.GetSequence().GetFirstInt32())));
       }},
      {u"model",
       [](Self& self, AttrValuesDa& request) {
         request.GetSequence().AssignString(ModelText(self.Record().GetModelType()));
       },
       CountOne,
       [](Self& self, AttrValuesDa& request) {
         RequireLive(self);
         Check(self.Record().SetModelType(ModelOf(request.GetSequence().GetFirstString())));
       }},
      {u"type",
       [](Self& self, AttrValuesDa& request) {
         request.GetSequence().AssignString(self.PlugInKind().view());
       },
       CountOne, WriteNothing},
      // The reference is stored as given; whether it names an icon shows when it is read.
      {u"iconfile", ReadText<&Record::GetIcon>, CountOne, WriteText<&Record::SetIcon>},
      {u"icon", [](Self& self, AttrValuesDa& request) { self.WriteIcon(request); },
       [](Self& self) {
         uint32_t size = 0;
         IconBytes(self.Record(), size);
         return orv::plinth::NumericCast<int32_t>(size);
       },
       [](Self&, AttrValuesDa&) {
         zol::support::RecordFailure("the icon is read-only: it comes from the plug-in module");
         throw ErrInvalidState;
       }},
      // The program file of the parameterization the last reading of "version" or "type" loaded.
      {u"scriptfile",
       [](Self& self, AttrValuesDa& request) {
         request.GetSequence().AssignString(self.parameterization_.GetProgramFileName().view());
       },
       CountRefused<ErrUnknownAttribute>, WriteRefused<ErrUnknownAttribute>},
      // A request without values clears the protection.
      {u"protected", ReadFlag<&Record::IsProtected>, CountOne,
       [](Self& self, AttrValuesDa& request) {
         RequireLive(self);
         if (request.GetCount() <= 0) return Check(self.Record().SetProtected(false));
         Check(self.Record().SetProtected(Equals(request.GetSequence().GetFirstString(), u"1")));
       }},
      {u"editmode", ReadFlag<&Record::GetEditMode>, CountOne, WriteFlag<&Record::SetEditMode>},
      {u"instance_attributes", ReadNothing, [](Self&) { return 0; }, WriteRefused<ErrNotAllowed>},
  };
  static const AttributeTable table(kAttributes);
  return table.Find(name);
}

void I_STORE_TYPE_ZOL::WriteName(AttrValuesDa& request) {
  RequireLive(*this);
  const String value = request.GetSequence().GetFirstString();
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
}

void I_STORE_TYPE_ZOL::GetValues(AttrValuesDa& request) {
  AttributeNamed(request.GetAttributeName()).read(*this, request);
}

int32_t I_STORE_TYPE_ZOL::CountValues(zol::AppAttribute* attribute) {
  return AttributeNamed(AttributeName(attribute)).count(*this);
}

void I_STORE_TYPE_ZOL::SetValues(AttrValuesDa& request) {
  AttributeNamed(request.GetAttributeName()).write(*this, request);
}

void I_STORE_TYPE_ZOL::SetChannelLength(zol::AppAttribute* attribute, uint32_t* length) {
  if (length == nullptr) throw ErrNullPointer;
  // Length 0 is a request to clear the default filter. Other lengths and other attributes are
  // accepted without effect.
  if (IsDefaultFileFilter(attribute) && *length == 0) ClearDefaultFileFilter();
}

void I_STORE_TYPE_ZOL::DeleteInChannel(zol::AppAttribute* attribute, uint32_t* position,
                                       uint32_t* count) {
  if (position == nullptr || count == nullptr) throw ErrNullPointer;
  if (!IsDefaultFileFilter(attribute)) return;
  // Positions count from 1, and there is at most one default filter to delete, so 1 and 1 is the
  // only valid pair. Other attributes have already returned, whatever their position.
  if (*position != 1 || *count != 1) throw ErrOutOfRange;
  ClearDefaultFileFilter();
}

// Accepts every insert without effect; a default filter is set through SetValues instead.
void I_STORE_TYPE_ZOL::InsertInChannel(zol::AppAttribute*, uint32_t*, uint32_t) {}

}  // namespace DataCache
