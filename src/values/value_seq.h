// The value sequence: a typed array of elements whose storage comes from the host's DaNew.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include <zol/instance_handle.h>
#include <zol/values.h>

#include "support/string_base.h"

namespace DataCache {

// A value sequence laid out exactly as zol::ValueSeq, so that a sequence the host made can be
// used in place (FromHost). States: empty; owning (storage from DaNew, released through DaDelete
// by Clear); borrowed (Borrowed flag: Clear forgets the storage); pending (storage from Reserve,
// being filled in place). All element storage goes through GetHostAllocator(); without a host
// allocator nothing can be allocated and nothing is released.
//
// A sequence the driver makes itself releases what it owns when it is destroyed (a pending one
// is abandoned first); one viewed through FromHost is never destroyed by the driver, and what it
// holds when the call returns belongs to the host.
class ValueSeqDa {
 public:
  // The empty sequence.
  ValueSeqDa() noexcept : raw_{} {}
  // Wrap: with `copy`, Assign(type, data, count) on an empty sequence. Without it the sequence
  // takes `data` as it is (kept only when count > 0, else null) with that type and count, and
  // owns it (DaDelete on Clear) until Disown.
  ValueSeqDa(cDataTypeDa type, int32_t count, void* data, bool copy) noexcept;
  ValueSeqDa(const ValueSeqDa&) = delete;
  ValueSeqDa& operator=(const ValueSeqDa&) = delete;
  ~ValueSeqDa();

  // The host's sequence seen as a ValueSeqDa (same layout, no copy).
  static ValueSeqDa& FromHost(zol::ValueSeq& sequence) noexcept {
    return reinterpret_cast<ValueSeqDa&>(sequence);
  }
  static const ValueSeqDa& FromHost(const zol::ValueSeq& sequence) noexcept {
    return reinterpret_cast<const ValueSeqDa&>(sequence);
  }

  // Type, count and data; DT_UNKNOWN, 0 and null while the sequence is pending.
  cDataTypeDa GetType() const noexcept;
  int32_t GetCount() const noexcept;
  void* GetData() const noexcept;
  bool IsPending() const noexcept { return (raw_.flags & zol::kSeqPending) != 0; }
  bool IsBorrowed() const noexcept { return (raw_.flags & zol::kSeqBorrowed) != 0; }

  // Borrowed: forgets the storage and clears Borrowed. Otherwise releases non-null storage with
  // DaDelete(type, data). Either way data, type and count become null, 0 and 0; Pending stays.
  void Clear() noexcept;
  // Clear unless the sequence is pending.
  void ClearIfSettled() noexcept;

  // Deep copy of `count` elements of `type` from `source` into new host storage (string elements
  // are assigned in place into the host's constructed elements). Does nothing while pending, or
  // for DT_BLOB and unknown codes; DT_UNKNOWN clears. Otherwise the old contents are released;
  // count <= 0 leaves that type and count with null data; a null source, or an allocation that
  // fails, leaves the sequence empty (no error is raised). `source` may lie in this sequence.
  void Assign(cDataTypeDa type, const void* source, int32_t count) noexcept;
  // Assign of one DT_LONG, DT_STRING or DT_ID element.
  void AssignLong(int32_t value) noexcept;
  void AssignString(std::u16string_view text) noexcept;
  void AssignId(IPluginInstanceDa* reference) noexcept;

  // Marks owned storage as borrowed so that Clear will not release it. False (nothing changed)
  // when the sequence is pending or already borrowed.
  bool Disown() noexcept;

  // Storage for `count` elements of `type` to fill in place, from DaNew(type, count). Null, with
  // the sequence unchanged, while pending, for count < 1, for a type without element layout, or
  // when the allocation fails. Otherwise the old contents are released and the sequence becomes
  // pending with that type, count and storage.
  void* Reserve(cDataTypeDa type, int32_t count) noexcept;
  // Reserve, throwing ErrOutOfMemory where Reserve answers null.
  void* ReserveOrThrow(cDataTypeDa type, int32_t count);
  // Ends the filling: the count becomes `filled` when that is not above it; Pending is cleared.
  // The storage stays the one reserved (DaDelete releases all of it). Nothing when not pending.
  void Commit(int32_t filled) noexcept;
  // Releases reserved storage and leaves the sequence empty. Nothing when not pending.
  void Abandon() noexcept;

  // Exchanges data, flags, type and count with `other`.
  void Swap(ValueSeqDa& other) noexcept;

  // Address of element `index` (0-based). ErrUnknownDataType for a type without element layout;
  // ErrOutOfRange unless 0 <= index < the stored count; ErrNullPointer without data. Reads the
  // stored fields even while pending.
  void* ElementAt(int32_t index) const;
  // Replaces `target` with a copy of up to `count` elements from `start0` (0-based) on. Fails with
  // ErrInvalidState when target is this sequence or this one is pending, ErrOutOfRange when start0
  // is negative or beyond the count, and ErrUnknownDataType for a type without element layout.
  // Nothing to copy (start0 at the end, count <= 0) clears target unless it is pending. A failed
  // allocation leaves target empty.
  void CopySlice(int32_t start0, int32_t count, ValueSeqDa& target) const;

  // Copy of element 0 of a DT_STRING sequence. ErrTypeMismatch for another type (empty or not),
  // ErrOutOfRange without elements, ErrNullPointer without data.
  orv::plinth::StringBase GetFirstString() const;
  // Element 0 as a signed 32-bit integer: integers are cut to their low 32 bits (DT_BYTE and
  // DT_USHORT zero-extended, DT_SHORT and DT_SBYTE sign-extended), DT_FLOAT and DT_DOUBLE are
  // truncated toward zero with -2147483648 for NaN and values outside the 32-bit range.
  // ErrOutOfRange without elements, ErrNoValue without data, ErrTypeMismatch for DT_DATE,
  // DT_STRING, DT_ID and every type that is not numeric.
  int32_t GetFirstInt32() const;

 private:
  // Installs new contents without releasing the old ones.
  void Set(void* data, cDataTypeDa type, int32_t count) noexcept;

  zol::ValueSeq raw_;
};

static_assert(std::is_standard_layout_v<ValueSeqDa> && sizeof(ValueSeqDa) == sizeof(zol::ValueSeq),
              "ValueSeqDa keeps the value sequence layout");

}  // namespace DataCache
