/*
 * Holds what instances share: the element reference, the owning entity and the serial number. The
 * batch calls loop over the virtual GetValues and SetValues, so a derived class handles one
 * request at a time.
 */
#include "model/inst_elem.h"

#include <atomic>

#include <zol/status.h>

#include "model/entity_elem.h"

namespace DataCache {

namespace {
// Several driver objects may live on different host threads, so the counter is atomic.
std::atomic<uint64_t> nextSerial{1};
}  // namespace

// Relaxed order is enough because only the uniqueness of the number matters. A null element is
// accepted here and fails later in GetApplicationElement.
InstElem::InstElem(EntityElem* entity, zol::AppElement* element)
    : element_(element),
      entity_(entity),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

InstElem::~InstElem() = default;

void InstElem::MakeIntern(const std::vector<zol::AttrValues*>& requests) {
  for (zol::AttrValues* request : requests) {
    if (request == nullptr) throw ErrNullPointer;
    GetValues(AttrValuesDa::FromHost(*request));
  }
}

void InstElem::GetPersistentInstanceKey(String& key) {
  entity_->GetPersistentInstanceKey(key, this);
}

void InstElem::MakeExtern(zol::ValueIterator* iterator) {
  if (iterator == nullptr) throw ErrNullPointer;
  while (zol::AttrValues* request = iterator->Next()) SetValues(AttrValuesDa::FromHost(*request));
}

void InstElem::OnDelete() {}

zol::AppElement* InstElem::GetApplicationElement() const {
  if (element_.get() == nullptr) throw ErrEntityNotFound;
  return element_.get();
}

}  // namespace DataCache
