/*
 * Builds the value requests a driver is handed and reads back what it stored in them. A Request
 * owns one array from DaNew and replaces it on each set, while RequestIterator and InitialValueSet
 * only pass on pointers to requests owned elsewhere. In InitialValueSet a name is looked up for a
 * number, the number takes the value, and taken entries drop out of later iteration.
 */
#include <zolhost/allocator.h>
#include <zolhost/requests.h>
#include <zolhost/strings.h>

#include <new>

namespace zolhost {

Request::Request(zol::AppAttribute* attribute, int32_t start, int32_t count) : values_{} {
  values_.start = start;
  values_.count = count;
  values_.attribute = attribute;
}

void* Request::Allocate(int32_t type, int32_t count) {
  // The old values go first, so a count below one, or a failed allocation, leaves the request
  // empty.
  Clear();
  if (count < 1) return nullptr;
  void* data = DaNew(type, count);
  if (data == nullptr) throw std::bad_alloc();
  values_.values.data = data;
  values_.values.type = type;
  values_.values.count = count;
  return data;
}

void Request::SetStrings(std::initializer_list<std::u16string_view> texts) {
  auto* strings = static_cast<zol::WideString*>(
      Allocate(DataCache::DT_STRING, static_cast<int32_t>(texts.size())));
  // Each slot already holds an empty string from DaNew, whose buffer AssignString resizes. An
  // empty list gives a null array, but the loop then never touches it.
  for (auto text : texts) AssignString(*strings++, text);
}

void Request::SetHandles(std::initializer_list<DataCache::IPluginInstanceDa*> handles) {
  auto* slots = static_cast<DataCache::IPluginInstanceDa**>(
      Allocate(DataCache::DT_ID, static_cast<int32_t>(handles.size())));
  for (auto* handle : handles) *slots++ = handle;
}

void Request::SetPlain(int32_t type, const void* bytes, int32_t count) {
  void* data = Allocate(type, count);
  // Null here means a count below one; a failed allocation has already thrown.
  if (data != nullptr)
    std::memcpy(data, bytes, ElementSize(type) * static_cast<std::size_t>(count));
}

void Request::Clear() noexcept {
  zol::ValueSeq& seq = values_.values;
  // A borrowed array belongs to someone else, so it is dropped without being freed. The reset
  // below also clears the flag, so the next array is owned again.
  if (seq.data != nullptr && (seq.flags & zol::kSeqBorrowed) == 0) DaDelete(seq.type, seq.data);
  seq = {};
}

std::vector<std::u16string> Request::strings() const {
  std::vector<std::u16string> out;
  const zol::ValueSeq& seq = values_.values;
  if (seq.type != DataCache::DT_STRING || seq.data == nullptr) return out;
  const auto* strings = static_cast<const zol::WideString*>(seq.data);
  for (int32_t i = 0; i < seq.count; ++i) out.emplace_back(View(strings[i]));
  return out;
}

std::vector<DataCache::IPluginInstanceDa*> Request::handles() const {
  const zol::ValueSeq& seq = values_.values;
  // The count is checked because a negative one would make an invalid pointer range below.
  if (seq.type != DataCache::DT_ID || seq.data == nullptr || seq.count < 1) return {};
  const auto* slots = static_cast<DataCache::IPluginInstanceDa* const*>(seq.data);
  return {slots, slots + seq.count};
}

zol::AttrValues* RequestIterator::Next() {
  return next_ < requests_.size() ? requests_[next_++] : nullptr;
}

void InitialValueSet::Add(std::u16string_view name, zol::AttrValues* request) {
  entries_.push_back({std::u16string(name), request});
}

InitialValueSet::Entry* InitialValueSet::Find(std::u16string_view name) noexcept {
  // With duplicate names the first entry added wins.
  for (auto& entry : entries_) {
    if (EqualsIgnoringAsciiCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

zol::AttrValues* InitialValueSet::Next() {
  while (next_ < entries_.size()) {
    Entry& entry = entries_[next_++];
    // Entries taken after the cursor has passed them were already returned; only those still ahead
    // are skipped.
    if (!entry.taken) return entry.request;
  }
  return nullptr;
}

zol::AttrValues* InitialValueSet::ByName(const zol::WideString* name) {
  Entry* entry = name == nullptr ? nullptr : Find(View(*name));
  return entry == nullptr ? nullptr : entry->request;
}

int32_t InitialValueSet::Lookup(const zol::WideString* name) {
  Entry* entry = name == nullptr ? nullptr : Find(View(*name));
  if (entry == nullptr) return 0;
  // The index is stored rather than a pointer, since adding entries can move them. The returned
  // number is the index of the record plus one: the second lookup gets 2 and uses record 1, which
  // leaves 0 for not found.
  lookups_.push_back({static_cast<std::size_t>(entry - entries_.data()), true});
  return static_cast<int32_t>(lookups_.size());
}

zol::AttrValues* InitialValueSet::Take(int32_t lookup) {
  if (lookup < 1 || static_cast<std::size_t>(lookup) > lookups_.size()) return nullptr;
  const LookupRecord& record = lookups_[static_cast<std::size_t>(lookup) - 1];
  // A released number no longer gives a value, but an open one can be taken repeatedly.
  if (!record.open) return nullptr;
  Entry& entry = entries_[record.entry];
  entry.taken = true;
  return entry.request;
}

int32_t InitialValueSet::ReleaseLookup(int32_t lookup) {
  if (lookup < 1 || static_cast<std::size_t>(lookup) > lookups_.size()) return 0;
  // The record is closed but not removed, so later numbers keep their meaning. Releasing twice
  // still returns 1.
  lookups_[static_cast<std::size_t>(lookup) - 1].open = false;
  return 1;
}

int InitialValueSet::openLookups() const noexcept {
  int open = 0;
  for (const auto& record : lookups_) open += record.open ? 1 : 0;
  return open;
}

bool InitialValueSet::taken(std::u16string_view name) const noexcept {
  for (const auto& entry : entries_) {
    if (EqualsIgnoringAsciiCase(entry.name, name)) return entry.taken;
  }
  return false;
}

}  // namespace zolhost
