#include "model/store_definition.h"

#include <algorithm>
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
#include "sources/store_type_names.h"
#include "support/compare.h"
#include "support/failure_cause.h"

namespace DataCache {

namespace {

enum class Attribute { Name, Parameter, StoreType, Protected, InstanceAttributes };

using AttributeEntry = NamedAttribute<Attribute>;

constexpr AttributeEntry kAttributes[] = {
    {u"name", Attribute::Name},
    {u"parameter", Attribute::Parameter},
    {u"storetype", Attribute::StoreType},
    {u"protected", Attribute::Protected},
    {u"instance_attributes", Attribute::InstanceAttributes},
};

Attribute Find(const orv::plinth::StringBase& name) {
  static const AttributeTable table(kAttributes);
  return table.Find(name).attribute;
}

// Whether the instance under `key` stands for the section of that name: one renamed since the
// last refresh stands for its new name only, even when a section of the old name appears again.
bool StandsFor(const InstElem& instance, const orv::plinth::StringBase& key) {
  return orv::plinth::EqualsNoCase(static_cast<const I_STORE&>(instance).GetName().view(),
                                   key.view());
}

}  // namespace

void E_STORE::Populate() {
  std::vector<String> names = GetModelRoot().GetSourceManager().GetSourceNames(String());
  auto* element = GetApplicationElement();
  if (Instances().empty()) {
    for (const String& name : names)
      AddInstance(name, std::make_unique<I_STORE>(this, element, name));
    return;
  }
  const orv::plinth::NoCaseLess less;
  std::sort(names.begin(), names.end(), less);
  Instances().EraseIf([&](const auto& entry) {
    return !std::binary_search(names.begin(), names.end(), entry.first, less) ||
           !StandsFor(*entry.second, entry.first);
  });
  for (const String& name : names) {
    if (Instances().count(name) == 0)
      AddInstance(name, std::make_unique<I_STORE>(this, element, name));
  }
}

std::vector<InstElem*> E_STORE::GetStoresOfType(const String& storeTypeSection) {
  Populate();
  std::vector<InstElem*> stores;
  if (storeTypeSection.empty()) return stores;
  for (const auto& entry : Instances()) {
    auto& store = static_cast<I_STORE&>(*entry.second);
    bool ofType = false;
    try {
      ofType = store.NamesStoreType(storeTypeSection);
    } catch (const cErrCodeDa&) {
      continue;  // its section went since the population: not a store definition any more
    }
    if (ofType) stores.push_back(&store);
  }
  return stores;
}

bool E_STORE::IsUsableName(const String& name) {
  // The stores file and the persistent keys both drop blanks around a name: a source named with
  // them would come back under another name, and its instance would end at the next refresh.
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  if (name.view().find_first_not_of(u" \t") == std::u16string_view::npos ||
      blank(name.view().front()) || blank(name.view().back())) {
    zol::support::RecordFailure(PlgCfg::kInexactStoreNameCause);
    return false;
  }
  String closingTag(u"</");
  closingTag.append(ElementName(*GetApplicationElement())).append(u">");
  if (name.find(closingTag.view()) == String::npos) return true;
  zol::support::RecordFailure("the name holds the closing tag of the persistent keys");
  return false;
}

InstElem* E_STORE::CreateInstance(zol::InitialValues* initialValues) {
  if (Instances().empty()) Populate();
  const String name =
      GetRequestByName(initialValues, u"name", DT_STRING).GetSequence().GetFirstString();
  const String parameter =
      GetRequestByName(initialValues, u"parameter", DT_STRING).GetSequence().GetFirstString();
  const AttrValuesDa& storeTypeRequest = GetRequestByName(initialValues, u"storetype", DT_ID);
  auto* const* handles =
      static_cast<IPluginInstanceDa* const*>(storeTypeRequest.GetSequence().GetData());
  auto* storeType = dynamic_cast<I_STORE_TYPE_ZOL*>(GetModelRoot().LiveInstanceOf(handles[0]));
  // The stores file cannot hold a line break: the section would be left with its first keys.
  if (storeType == nullptr || !IsUsableName(name)) throw ErrNotAllowed;
  if (parameter.find_first_of(u"\r\n") != String::npos) {
    zol::support::RecordFailure("the parameter holds a line break");
    throw ErrNotAllowed;
  }
  const String storeTypeName = storeType->LiveSectionName();
  if (storeTypeName.empty()) throw ErrNotAllowed;
  if (GetModelRoot().GetSourceManager().CreateSource(name, storeTypeName, parameter) !=
      PlgCfg::SourceCreated)
    throw ErrNotAllowed;
  // An instance left under the name by a source that went without a refresh since stands for the
  // new section as well as a new one would; one renamed away from it does not.
  const auto previous = Instances().find(name);
  if (previous != Instances().end() && !StandsFor(*previous->second, name))
    Instances().erase(previous);
  AddInstance(name, std::make_unique<I_STORE>(this, GetApplicationElement(), name));
  while (initialValues->Next() != nullptr) {
  }
  return Instances().find(name)->second.get();
}

void E_STORE::DeleteInstance(InstElem* instance) {
  if (FindEntry(instance) == Instances().end()) throw ErrInvalidInstance;
  auto* store = dynamic_cast<I_STORE*>(instance);
  if (store == nullptr) throw ErrNotAllowed;
  if (!GetModelRoot().GetSourceManager().DeleteSource(store->GetName())) throw ErrNotAllowed;
  EntityElem::DeleteInstance(instance);
}

I_STORE::I_STORE(E_STORE* entity, zol::AppElement* element, const String& name)
    : InstElem(entity, element), name_(name) {}

I_STORE::~I_STORE() {
  if (record_ != nullptr) record_->Release();
}

PlgCfg::iSource& I_STORE::OpenRecord() {
  PlgCfg::iSource* opened = GetEntity().GetModelRoot().GetSourceManager().OpenSource(name_);
  if (record_ != nullptr) record_->Release();
  record_ = opened;
  if (record_ == nullptr) throw ErrInvalidState;
  return *record_;
}

InstElem::String I_STORE::StoreTypeName() { return OpenRecord().GetType(); }

bool I_STORE::NamesStoreType(const String& storeTypeSection) {
  return OpenRecord().IsOfType(storeTypeSection);
}

void I_STORE::WriteStoreTypeHandle(AttrValuesDa& request) {
  const String typeName = StoreTypeName();
  auto* storeTypes = FindEntity<E_STORE_TYPE_ZOL>(GetEntity().GetModelRoot(), kStoreTypeEntity);
  if (storeTypes == nullptr) throw ErrInvalidState;
  // The type name resolved, so its section is there now: a store type the entity lists under that
  // name is the one a refresh would keep. Only a name the entity does not know yet needs the
  // refresh, which lists every store type; refreshing on every read made reading the store type
  // of each of n sources cost n² steps.
  I_STORE_TYPE_ZOL* storeType = storeTypes->StoreTypeNamed(typeName);
  if (storeType == nullptr) {
    storeTypes->Populate();
    storeType = storeTypes->StoreTypeNamed(typeName);
  }
  if (storeType == nullptr) throw ErrInvalidState;
  AssignHandle(request.GetSequence(), *storeType);
}

void I_STORE::GetValues(AttrValuesDa& request) {
  ValueSeqDa& values = request.GetSequence();
  switch (Find(request.GetAttributeName())) {
    case Attribute::Name:
      return values.AssignString(name_.view());
    case Attribute::Parameter:
      return values.AssignString(OpenRecord().GetParams().view());
    case Attribute::StoreType:
      return WriteStoreTypeHandle(request);
    case Attribute::Protected:
      return values.AssignString(OpenRecord().IsSourceProtected() ? u"1" : u"0");
    case Attribute::InstanceAttributes:
      return;
  }
}

int32_t I_STORE::CountValues(zol::AppAttribute* attribute) {
  return Find(AttributeName(attribute)) == Attribute::InstanceAttributes ? 0 : 1;
}

void I_STORE::SetValues(AttrValuesDa& request) {
  switch (Find(request.GetAttributeName())) {
    case Attribute::Name: {
      const String value = request.GetSequence().GetFirstString();
      if (!static_cast<E_STORE&>(GetEntity()).IsUsableName(value)) throw ErrNotAllowed;
      if (OpenRecord().RenameSource(value) != PlgCfg::RenameDone) throw ErrNotAllowed;
      name_ = value;
      return;
    }
    case Attribute::Parameter: {
      const String value = request.GetSequence().GetFirstString();
      if (!OpenRecord().SetParams(value)) throw ErrNotAllowed;
      return;
    }
    case Attribute::Protected: {
      if (request.GetCount() <= 0) return;
      const String value = request.GetSequence().GetFirstString();
      const bool isProtected = orv::plinth::EqualsNoCase(value.view(), u"1");
      if (OpenRecord().SetSourceProtected(isProtected) != PlgCfg::WriteDone) throw ErrInvalidState;
      return;
    }
    case Attribute::StoreType:
    case Attribute::InstanceAttributes:
      throw ErrNotAllowed;
  }
}

void I_STORE::SetChannelLength(zol::AppAttribute*, uint32_t*) {}

void I_STORE::DeleteInChannel(zol::AppAttribute*, uint32_t*, uint32_t*) { throw ErrNotAvailable; }

void I_STORE::InsertInChannel(zol::AppAttribute*, uint32_t*, uint32_t) { throw ErrNotAvailable; }

}  // namespace DataCache
