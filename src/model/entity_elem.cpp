#include "model/entity_elem.h"

#include <zol/status.h>

#include "model/host_texts.h"
#include "params/to_xml_stream.h"
#include "support/numeric_cast.h"

namespace DataCache {

EntityElem::EntityElem(ModelRoot* root, zol::AppElement* element)
    : root_(root), element_(element) {}

EntityElem::~EntityElem() {
  // Instances go while the entity is still whole; the element's reference goes last, with the
  // member.
  instances_.clear();
}

void EntityElem::PopulateIfEmpty() {
  if (instances_.empty()) Populate();
}

int32_t EntityElem::CountInstances(const String&) {
  PopulateIfEmpty();
  return orv::plinth::NumericCast<int32_t>(instances_.size());
}

std::vector<InstElem*> EntityElem::GetInstances(const String&) {
  PopulateIfEmpty();
  std::vector<InstElem*> list;
  list.reserve(instances_.size());
  for (const auto& entry : instances_) list.push_back(entry.second.get());
  return list;
}

InstElem* EntityElem::CreateInstance(zol::InitialValues*) { throw ErrNotAllowed; }

void EntityElem::DeleteInstance(InstElem* instance) {
  auto entry = FindEntry(instance);
  if (entry == instances_.end()) throw ErrInvalidInstance;
  instance->OnDelete();
  // OnDelete may have changed this entity's map (it deletes dependent instances), so the entry
  // is looked up again; an instance that took itself out is gone already.
  entry = FindEntry(instance);
  if (entry != instances_.end()) DiscardEntry(entry);
}

void EntityElem::GetPersistentInstanceKey(String& key, const InstElem* instance) {
  const auto entry = FindEntry(instance);
  if (entry == instances_.end()) throw ErrInvalidInstance;
  // The one element a table of it would write, without the table.
  std::u16string text;
  ToXMLStream::AppendElement(text, ElementName(*GetApplicationElement()).view(),
                             entry->first.view());
  key = String(std::u16string_view(text));
}

InstElem* EntityElem::GetInstanceByKey(const String& key) {
  PopulateIfEmpty();
  const auto entry = instances_.find(key);
  if (entry == instances_.end()) throw ErrInvalidInstance;
  return entry->second.get();
}

zol::AppElement* EntityElem::GetApplicationElement() {
  if (element_.get() == nullptr) throw ErrEntityNotFound;
  return element_.get();
}

void EntityElem::Populate() {}

bool EntityElem::IsInstanceValid(const InstElem* instance) {
  return FindEntry(instance) != instances_.end();
}

bool EntityElem::AddInstance(const String& key, std::unique_ptr<InstElem> instance) {
  const InstElem* address = instance.get();
  const auto [entry, added] = instances_.try_emplace(key, std::move(instance));
  if (added)
    keysByAddress_.insert_or_assign(address, Indexed{entry->first, entry, instances_.erasures()});
  return added;
}

EntityElem::InstanceMap::iterator EntityElem::FindEntry(const InstElem* instance) {
  if (instance == nullptr) return instances_.end();
  // Only addresses are compared: the instance may be gone, and is never read here.
  auto indexed = [&] {
    const auto known = keysByAddress_.find(instance);
    if (known == keysByAddress_.end()) return instances_.end();
    Indexed& at = known->second;
    // Once entries have left the map, the one remembered may be gone: it is looked up again.
    if (at.erasures != instances_.erasures()) {
      at.entry = instances_.find(at.key);
      at.erasures = instances_.erasures();
    }
    return at.entry != instances_.end() && at.entry->second.get() == instance ? at.entry
                                                                              : instances_.end();
  };
  if (const auto entry = indexed(); entry != instances_.end()) return entry;
  // Entities may add instances to the map themselves; an address the index does not hold makes
  // it take in the whole map once, so that looking up each of n instances stays below n² steps.
  keysByAddress_.clear();
  for (auto entry = instances_.begin(); entry != instances_.end(); ++entry)
    keysByAddress_.emplace(entry->second.get(),
                           Indexed{entry->first, entry, instances_.erasures()});
  return indexed();
}

void EntityElem::DiscardEntry(InstanceMap::iterator entry) {
  keysByAddress_.erase(entry->second.get());
  instances_.erase(entry);
}

}  // namespace DataCache
