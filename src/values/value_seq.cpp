#include "values/value_seq.h"

#include <cstring>
#include <utility>

#include <zol/status.h>

#include "values/data_type.h"
#include "values/host_allocator.h"
#include "values/string_element.h"

namespace DataCache {
namespace {

void* NewStorage(cDataTypeDa type, int32_t count) noexcept {
  const HostAllocator& allocator = GetHostAllocator();
  return allocator.daNew == nullptr ? nullptr : allocator.daNew(type, count);
}

void DeleteStorage(cDataTypeDa type, void* data) noexcept {
  const HostAllocator& allocator = GetHostAllocator();
  if (allocator.daDelete != nullptr) allocator.daDelete(type, data);
}

// Copies `count` elements from caller memory into storage fresh from DaNew. String elements are
// assigned into the host's constructed elements; false when one of their buffers cannot grow.
bool CopyElements(cDataTypeDa type, const void* source, int32_t count, void* storage) noexcept {
  // A byte copy of string elements would leave both arrays pointing at the same character buffers,
  // so each text is assigned into its own element. On failure the elements already filled stay in
  // `storage`, which the caller must delete.
  if (type == DT_STRING) {
    const auto* from = static_cast<const zol::WideString*>(source);
    auto* to = static_cast<zol::WideString*>(storage);
    for (int32_t i = 0; i < count; ++i) {
      if (!AssignStringElement(to[i], StringElementText(from[i]))) return false;
    }
    return true;
  }
  // The bytes go over unchanged, so a DT_ID copy holds the same pointer and no reference is added
  // here.
  std::memcpy(storage, source, static_cast<std::size_t>(count) * ElementSize(type));
  return true;
}

}  // namespace

ValueSeqDa::ValueSeqDa(cDataTypeDa type, int32_t count, void* data, bool copy) noexcept : raw_{} {
  if (copy) {
    Assign(type, data, count);
  } else {
    Set(count > 0 ? data : nullptr, type, count);
  }
}

ValueSeqDa::~ValueSeqDa() {
  Abandon();
  Clear();
}

cDataTypeDa ValueSeqDa::GetType() const noexcept {
  return IsPending() ? DT_UNKNOWN : static_cast<cDataTypeDa>(raw_.type);
}

int32_t ValueSeqDa::GetCount() const noexcept { return IsPending() ? 0 : raw_.count; }

void* ValueSeqDa::GetData() const noexcept { return IsPending() ? nullptr : raw_.data; }

void ValueSeqDa::Set(void* data, cDataTypeDa type, int32_t count) noexcept {
  raw_.data = data;
  raw_.type = type;
  raw_.count = count;
}

void ValueSeqDa::Clear() noexcept {
  if (IsBorrowed()) {
    // The flag goes together with the pointer; left set, it would keep the next storage installed
    // from ever being released.
    raw_.flags &= ~zol::kSeqBorrowed;
  } else if (raw_.data != nullptr) {
    // The release needs the type the storage was allocated with, so it must come before Set
    // overwrites it.
    DeleteStorage(static_cast<cDataTypeDa>(raw_.type), raw_.data);
  }
  Set(nullptr, DT_UNKNOWN, 0);
}

void ValueSeqDa::ClearIfSettled() noexcept {
  if (!IsPending()) Clear();
}

void ValueSeqDa::Assign(cDataTypeDa type, const void* source, int32_t count) noexcept {
  if (IsPending()) return;
  if (type == DT_UNKNOWN) {
    Clear();
    return;
  }
  // Refused before anything is released, so the old contents survive a type without element
  // layout.
  if (ElementSize(type) == 0) return;
  if (count <= 0 || source == nullptr) {
    Clear();
    if (count <= 0) Set(nullptr, type, count);
    return;
  }
  // The copy is made before the old contents go, so that the source may be this sequence's own.
  void* storage = NewStorage(type, count);
  // A string array that was only partly copied is given back whole, and the sequence then ends up
  // empty instead of half filled.
  if (storage != nullptr && !CopyElements(type, source, count, storage)) {
    DeleteStorage(type, storage);
    storage = nullptr;
  }
  Clear();
  if (storage != nullptr) Set(storage, type, count);
}

void ValueSeqDa::AssignLong(int32_t value) noexcept { Assign(DT_LONG, &value, 1); }

void ValueSeqDa::AssignString(std::u16string_view text) noexcept {
  // A string element over the caller's text; only read.
  auto* begin = const_cast<char16_t*>(text.data());
  const zol::WideString element{begin, begin + text.size(), begin + text.size()};
  Assign(DT_STRING, &element, 1);
}

void ValueSeqDa::AssignId(IPluginInstanceDa* reference) noexcept { Assign(DT_ID, &reference, 1); }

bool ValueSeqDa::Disown() noexcept {
  if (IsPending() || IsBorrowed()) return false;
  raw_.flags |= zol::kSeqBorrowed;
  return true;
}

void* ValueSeqDa::Reserve(cDataTypeDa type, int32_t count) noexcept {
  if (IsPending() || count < 1 || ElementSize(type) == 0) return nullptr;
  // Allocated before Clear, so a failure still finds the old contents in place.
  void* storage = NewStorage(type, count);
  if (storage == nullptr) return nullptr;
  Clear();
  Set(storage, type, count);
  raw_.flags |= zol::kSeqPending;
  return storage;
}

void* ValueSeqDa::ReserveOrThrow(cDataTypeDa type, int32_t count) {
  void* storage = Reserve(type, count);
  if (storage == nullptr) throw ErrOutOfMemory;
  return storage;
}

void ValueSeqDa::Commit(int32_t filled) noexcept {
  if (!IsPending()) return;
  // After Reserve of 10 elements, Commit(4) leaves a count of 4, while Commit(12) leaves it at 10.
  if (filled <= raw_.count) raw_.count = filled;
  raw_.flags &= ~zol::kSeqPending;
}

void ValueSeqDa::Abandon() noexcept {
  if (!IsPending()) return;
  Clear();
  // Clear leaves Pending set, so it is dropped separately here.
  raw_.flags &= ~zol::kSeqPending;
}

void ValueSeqDa::Swap(ValueSeqDa& other) noexcept {
  std::swap(raw_.data, other.raw_.data);
  // The flags must travel with the data, since they decide whether Clear releases it.
  std::swap(raw_.flags, other.raw_.flags);
  std::swap(raw_.type, other.raw_.type);
  std::swap(raw_.count, other.raw_.count);
}

void* ValueSeqDa::ElementAt(int32_t index) const {
  const std::size_t size = ElementSize(static_cast<cDataTypeDa>(raw_.type));
  if (size == 0) throw ErrUnknownDataType;
  if (index < 0 || index >= raw_.count) throw ErrOutOfRange;
  if (raw_.data == nullptr) throw ErrNullPointer;
  return static_cast<char*>(raw_.data) + static_cast<std::size_t>(index) * size;
}

void ValueSeqDa::CopySlice(int32_t start0, int32_t count, ValueSeqDa& target) const {
  if (&target == this || IsPending()) throw ErrInvalidState;
  if (start0 < 0 || start0 > raw_.count) throw ErrOutOfRange;
  // Subtracting cannot overflow after the range check, whereas start0 + count could. With 10
  // elements, start0 7 and count 5, 3 are available and 3 are taken.
  const int32_t available = raw_.count - start0;
  const int32_t take = count < available ? count : available;
  if (take <= 0) {
    target.ClearIfSettled();
    return;
  }
  ValueSeqDa slice;
  // ElementAt throws for a type without element layout before the target has been touched.
  slice.Assign(static_cast<cDataTypeDa>(raw_.type), ElementAt(start0), take);
  // The slice now holds what target held before and releases it when it goes.
  slice.Swap(target);
}

orv::plinth::StringBase ValueSeqDa::GetFirstString() const {
  if (GetType() != DT_STRING) throw ErrTypeMismatch;
  if (GetCount() <= 0) throw ErrOutOfRange;
  if (GetData() == nullptr) throw ErrNullPointer;
  return orv::plinth::StringBase(
      StringElementText(*static_cast<const zol::WideString*>(GetData())));
}

}  // namespace DataCache
