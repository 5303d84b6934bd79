/*
 * Holds named elements that a driver can look up, and records what it does with them: references,
 * namespace declarations and requests for selected text. Names leave through AssignString, which
 * reuses the buffer of the caller's string.
 */
#include <zolhost/app_model.h>
#include <zolhost/strings.h>

namespace zolhost {

uint32_t Element::AddRef() { return ++references_; }

uint32_t Element::Release() {
  // A release at zero is counted instead of wrapping the unsigned counter round to its maximum.
  if (references_ == 0) {
    ++unbalancedReleases_;
    return 0;
  }
  return --references_;
}

int32_t Element::GetName(zol::WideString* out) {
  if (out == nullptr) return 0;
  AssignString(*out, name_);
  return 1;
}

zol::WideString Attribute::GetName() { return MakeString(name_); }

int32_t TextSelection::GetText(zol::WideString* out) {
  // Counted before the null check, so a failed request is recorded too.
  ++asked_;
  if (out == nullptr) return 0;
  AssignString(*out, text_);
  return 1;
}

Model::Model() : Model({kDataStoreManager, kFileFilter, kStoreDefinition, kStoreType}) {}

Model::Model(std::initializer_list<std::u16string_view> elementNames) {
  for (auto name : elementNames) elements_.push_back(std::make_unique<Element>(name));
}

Model::~Model() = default;

zol::AppElement* Model::ElementByName(const zol::WideString* name) {
  return name == nullptr ? nullptr : element(View(*name));
}

int32_t Model::DeclareNamespace(const zol::WideString* uri, const zol::WideString*) {
  // A null uri is stored as an empty string, so each call leaves one entry.
  namespaces_.emplace_back(uri == nullptr ? std::u16string_view() : View(*uri));
  return 0;
}

Element* Model::element(std::u16string_view name) noexcept {
  for (auto& e : elements_) {
    if (e->name() == name) return e.get();
  }
  return nullptr;
}

}  // namespace zolhost
