#include "model/file_filter.h"

#include <memory>
#include <string_view>

#include <zol/instance_handle.h>
#include <zol/status.h>

#include "model/attribute_table.h"
#include "model/entity_lookup.h"
#include "model/handle_values.h"
#include "model/host_texts.h"
#include "model/initial_values.h"
#include "model/model_root.h"
#include "model/store_type.h"
#include "params/to_xml_stream.h"
#include "support/compare.h"

namespace DataCache {

namespace {

enum class Attribute {
  Extension,
  Description,
  StoreType,
  Protected,
  UserDefined,
  InstanceAttributes
};

using AttributeEntry = NamedAttribute<Attribute>;

constexpr AttributeEntry kAttributes[] = {
    {u"extension", Attribute::Extension},
    {u"description", Attribute::Description},
    {u"storetype", Attribute::StoreType},
    {u"protected", Attribute::Protected},
    {u"userdefined", Attribute::UserDefined},
    {u"instance_attributes", Attribute::InstanceAttributes},
};

Attribute Find(const orv::plinth::StringBase& name) {
  static const AttributeTable table(kAttributes);
  return table.Find(name).attribute;
}

std::u16string_view Flag(bool value) { return value ? u"1" : u"0"; }

// Resets the marking of a refresh however the refresh ends.
class MarkingScope {
 public:
  MarkingScope(bool& marking, std::set<orv::plinth::StringBase, orv::plinth::NoCaseLess>& marked,
               bool on)
      : marking_(marking), marked_(marked) {
    marked_.clear();
    marking_ = on;
  }
  ~MarkingScope() {
    marking_ = false;
    marked_.clear();
  }
  MarkingScope(const MarkingScope&) = delete;
  MarkingScope& operator=(const MarkingScope&) = delete;

 private:
  bool& marking_;
  std::set<orv::plinth::StringBase, orv::plinth::NoCaseLess>& marked_;
};

// The store type a handle in the initial values names; ErrNotAllowed when it names none.
I_STORE_TYPE_ZOL& StoreTypeOf(ModelRoot& root, const AttrValuesDa& request) {
  auto* const* handles = static_cast<IPluginInstanceDa* const*>(request.GetSequence().GetData());
  auto* storeType = dynamic_cast<I_STORE_TYPE_ZOL*>(root.LiveInstanceOf(handles[0]));
  if (storeType == nullptr) throw ErrNotAllowed;
  return *storeType;
}

}  // namespace

E_FILE_FILTER_ZOL::~E_FILE_FILTER_ZOL() { markedKeys_.clear(); }

EntityElem::String E_FILE_FILTER_ZOL::KeyOf(const String& description, const String& extension,
                                            I_STORE_TYPE_ZOL& storeType) {
  String storeTypeKey;
  storeType.GetPersistentInstanceKey(storeTypeKey);
  // The elements in name order, as a table of them writes them; every filter of every listing
  // makes its key, so no table is built for it.
  std::u16string key;
  key.reserve(description.length() + extension.length() + storeTypeKey.length() + 24);
  ToXMLStream::AppendElement(key, u"d", description.view());
  ToXMLStream::AppendElement(key, u"e", extension.view());
  ToXMLStream::AppendElement(key, u"s", storeTypeKey.view());
  return String(std::u16string_view(key));
}

I_FILE_FILTER_ZOL& E_FILE_FILTER_ZOL::FindOrCreateFileFilter(const String& description,
                                                             const String& extension,
                                                             I_STORE_TYPE_ZOL& storeType,
                                                             bool userDefined) {
  const String key = KeyOf(description, extension, storeType);
  // One search of the map both finds the entry and makes room for a new one.
  const auto [entry, added] = Instances().try_emplace(key);
  if (added) {
    try {
      entry->second = std::make_unique<I_FILE_FILTER_ZOL>(
          this, GetApplicationElement(), description, extension, storeType, userDefined);
    } catch (...) {
      Instances().erase(entry);
      throw;
    }
  }
  if (marking_) markedKeys_.insert(key);
  return static_cast<I_FILE_FILTER_ZOL&>(*entry->second);
}

void E_FILE_FILTER_ZOL::DropFileFiltersOf(const I_STORE_TYPE_ZOL& storeType) {
  Instances().EraseIf([&](const auto& entry) {
    const auto* filter = dynamic_cast<const I_FILE_FILTER_ZOL*>(entry.second.get());
    return filter != nullptr && filter->BelongsTo(storeType);
  });
}

void E_FILE_FILTER_ZOL::PopulateUnlessPopulated() {
  if (!populated_) Populate();
}

int32_t E_FILE_FILTER_ZOL::CountInstances(const String& selection) {
  PopulateUnlessPopulated();
  return EntityElem::CountInstances(selection);
}

std::vector<InstElem*> E_FILE_FILTER_ZOL::GetInstances(const String& selection) {
  PopulateUnlessPopulated();
  return EntityElem::GetInstances(selection);
}

InstElem* E_FILE_FILTER_ZOL::GetInstanceByKey(const String& key) {
  PopulateUnlessPopulated();
  return EntityElem::GetInstanceByKey(key);
}

void E_FILE_FILTER_ZOL::Populate() {
  auto* storeTypes = FindEntity<E_STORE_TYPE_ZOL>(GetModelRoot(), kStoreTypeEntity);
  if (storeTypes == nullptr) return;
  // The store types are brought up to date first (their own refresh comes after this one), so
  // that a refresh lists the filters of a store type added since as well.
  storeTypes->Populate();
  const std::vector<InstElem*> types = storeTypes->GetInstances(String());
  const MarkingScope scope(marking_, markedKeys_, !Instances().empty());
  const bool refreshing = marking_;
  for (InstElem* type : types) static_cast<I_STORE_TYPE_ZOL*>(type)->FileFilters();
  populated_ = true;
  if (!refreshing) return;
  Instances().EraseIf([&](const auto& entry) { return markedKeys_.count(entry.first) == 0; });
}

InstElem* E_FILE_FILTER_ZOL::CreateInstance(zol::InitialValues* initialValues) {
  ModelRoot& root = GetModelRoot();
  if (!root.IsEnvironmentEnabled()) throw ErrNotAllowed;
  PopulateUnlessPopulated();
  const String extension =
      GetRequiredValue(initialValues, u"extension", DT_STRING).GetSequence().GetFirstString();
  const String description =
      GetRequiredValue(initialValues, u"description", DT_STRING).GetSequence().GetFirstString();
  const AttrValuesDa& storeTypeRequest = GetRequiredValue(initialValues, u"storetype", DT_ID);
  const bool userDefined =
      orv::plinth::EqualsNoCase(GetOptionalStringValue(initialValues, u"userdefined").view(), u"1");
  I_STORE_TYPE_ZOL& storeType = StoreTypeOf(root, storeTypeRequest);
  // A filter text written for a store type whose section went since the last refresh would bring
  // the section back, bare.
  if (storeType.IsStale()) throw ErrNotAllowed;
  // Separators inside a field would make the written text read back as other pairs, and a line
  // break cannot be stored in the file at all. An empty extension would be written nowhere, and
  // its instance would go with the next refresh.
  if (extension.empty() || description.find_first_of(u"|\r\n") != String::npos ||
      extension.find_first_of(u"|;.\\/:\r\n") != String::npos)
    throw ErrNotAllowed;

  auto instance = std::make_unique<I_FILE_FILTER_ZOL>(this, GetApplicationElement(), description,
                                                      extension, storeType, userDefined);
  // Every attribute is read-only, so a further value fails; it does so before anything is
  // written, and the filter text stays exactly as it was.
  while (zol::AttrValues* request = initialValues->Next()) {
    try {
      instance->SetValues(AttrValuesDa::FromHost(*request));
    } catch (const cErrCodeDa&) {
      throw ErrNotAllowed;
    }
  }
  // The store type's pairs are listed first, so a pair of its texts that no listing has met yet
  // is found as well.
  storeType.FileFilters();
  const String key = KeyOf(description, extension, storeType);
  const auto existing = Instances().find(key);
  if (existing != Instances().end()) return existing->second.get();

  std::vector<FilterPair> pairs =
      WalkFilterText(storeType.Record().GetFileFilter(userDefined).view());
  pairs.push_back({description, extension});
  // The instance joins the model only once its pair is in the file.
  if (!storeType.WriteFilterText(FilterTextGrouped(pairs), userDefined)) throw ErrNotAllowed;
  I_FILE_FILTER_ZOL& added = *instance;
  AddInstance(key, std::move(instance));
  return &added;
}

bool E_FILE_FILTER_ZOL::RewriteWithout(I_STORE_TYPE_ZOL& storeType, bool userDefined,
                                       const InstElem* removed) {
  std::vector<FilterPair> kept;
  for (InstElem* listed : storeType.FileFiltersOfKind(userDefined)) {
    if (listed == removed) continue;
    const auto& filter = static_cast<const I_FILE_FILTER_ZOL&>(*listed);
    kept.push_back({filter.Description(), filter.Extension()});
  }
  return storeType.WriteFilterText(FilterTextOnePerPair(kept), userDefined);
}

void E_FILE_FILTER_ZOL::DeleteInstance(InstElem* instance) {
  if (FindEntry(instance) == Instances().end()) throw ErrInvalidInstance;
  auto* filter = dynamic_cast<I_FILE_FILTER_ZOL*>(instance);
  if (filter == nullptr) throw ErrNotAllowed;
  I_STORE_TYPE_ZOL* storeType = filter->StoreType();
  if (storeType == nullptr) throw ErrNotAllowed;
  // Without its section the store type has no text to rewrite, and writing one would bring the
  // section back, bare.
  if (!storeType->IsStale()) {
    const std::vector<InstElem*> defaults = storeType->DefaultFileFilters();
    const bool isDefault = defaults.size() == 1 && defaults.front() == instance;
    const String defaultPattern = isDefault ? storeType->Record().GetDefaultFileFilter() : String();
    if (isDefault && !storeType->WriteDefaultFilterPattern(String())) throw ErrNotAllowed;
    if (!RewriteWithout(*storeType, filter->IsUserDefined(), instance)) {
      // A refused deletion changes nothing: the default filter comes back.
      if (isDefault) storeType->WriteDefaultFilterPattern(defaultPattern);
      throw ErrNotAllowed;
    }
  }
  EntityElem::DeleteInstance(instance);
}

I_FILE_FILTER_ZOL::I_FILE_FILTER_ZOL(EntityElem* entity, zol::AppElement* element,
                                     const String& description, const String& extension,
                                     I_STORE_TYPE_ZOL& storeType, bool userDefined)
    : InstElem(entity, element),
      description_(description),
      extension_(extension),
      storeType_(&storeType),
      storeTypeSerial_(storeType.Serial()),
      userDefined_(userDefined) {}

bool I_FILE_FILTER_ZOL::BelongsTo(const I_STORE_TYPE_ZOL& storeType) const noexcept {
  return storeType_ == &storeType;
}

I_STORE_TYPE_ZOL* I_FILE_FILTER_ZOL::StoreType() const {
  auto* storeTypes = FindEntity<E_STORE_TYPE_ZOL>(GetEntity().GetModelRoot(), kStoreTypeEntity);
  // The address is looked for among the live store types before anything is read through it.
  if (storeTypes == nullptr || !storeTypes->IsInstanceValid(storeType_)) return nullptr;
  auto* storeType = const_cast<I_STORE_TYPE_ZOL*>(storeType_);
  return storeType->Serial() == storeTypeSerial_ ? storeType : nullptr;
}

I_STORE_TYPE_ZOL& I_FILE_FILTER_ZOL::LiveStoreType() const {
  I_STORE_TYPE_ZOL* storeType = StoreType();
  if (storeType == nullptr) throw ErrNotAllowed;
  return *storeType;
}

void I_FILE_FILTER_ZOL::GetValues(AttrValuesDa& request) {
  ValueSeqDa& values = request.GetSequence();
  switch (Find(request.GetAttributeName())) {
    case Attribute::Extension:
      return values.AssignString(extension_.view());
    case Attribute::Description:
      return values.AssignString(description_.view());
    case Attribute::StoreType:
      return AssignHandle(values, LiveStoreType());
    case Attribute::Protected:
      return values.AssignString(Flag(LiveStoreType().Record().IsProtected()));
    case Attribute::UserDefined:
      return values.AssignString(Flag(userDefined_));
    case Attribute::InstanceAttributes:
      return;
  }
}

int32_t I_FILE_FILTER_ZOL::CountValues(zol::AppAttribute* attribute) {
  return Find(AttributeName(attribute)) == Attribute::InstanceAttributes ? 0 : 1;
}

void I_FILE_FILTER_ZOL::SetValues(AttrValuesDa& request) {
  Find(request.GetAttributeName());
  throw ErrNotAllowed;
}

void I_FILE_FILTER_ZOL::SetChannelLength(zol::AppAttribute*, uint32_t*) {}

void I_FILE_FILTER_ZOL::DeleteInChannel(zol::AppAttribute*, uint32_t*, uint32_t*) {}

void I_FILE_FILTER_ZOL::InsertInChannel(zol::AppAttribute*, uint32_t*, uint32_t) {}

}  // namespace DataCache
