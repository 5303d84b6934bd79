// Attribute value requests as the substitute host builds them, and the two host iterators over
// requests (MakeExtern's value iterator and CreateInstance's initial values).
#pragma once

#include <zol/host_interfaces.h>
#include <zol/instance_handle.h>
#include <zol/values.h>
#include <zolhost/allocator.h>
#include <zolhost/api.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolhost {

// One attribute value request whose sequence storage comes from DaNew and goes back through
// DaDelete (unless the sequence is marked borrowed). The request owns whatever its sequence
// holds, including storage the driver put there.
class ZOLHOST_API Request {
 public:
  // A request for `count` values from the 1-based position `start` of `attribute` (may be null).
  explicit Request(zol::AppAttribute* attribute = nullptr, int32_t start = 1, int32_t count = 1);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request() { Clear(); }

  zol::AttrValues* get() noexcept { return &values_; }
  const zol::AttrValues& values() const noexcept { return values_; }

  // Replaces the values with constructed DT_STRING elements holding `texts`.
  void SetStrings(std::initializer_list<std::u16string_view> texts);
  // Replaces the values with DT_ID elements holding `handles` (the handles stay the caller's).
  void SetHandles(std::initializer_list<DataCache::IPluginInstanceDa*> handles);
  // Replaces the values with `count` plain elements of `type` copied from `bytes`.
  void SetPlain(int32_t type, const void* bytes, int32_t count);
  // Releases the storage through DaDelete (borrowed storage is only forgotten); empty afterwards.
  void Clear() noexcept;

  // The texts of a DT_STRING sequence (empty for any other type).
  std::vector<std::u16string> strings() const;
  // The elements of a DT_ID sequence (empty for any other type).
  std::vector<DataCache::IPluginInstanceDa*> handles() const;
  // Reads the first element into `out` when there is one and its type's elements are exactly
  // sizeof(T) bytes; false otherwise.
  template <class T>
  bool first(T& out) const noexcept {
    const zol::ValueSeq& seq = values_.values;
    if (seq.data == nullptr || seq.count < 1 || ElementSize(seq.type) != sizeof(T)) return false;
    std::memcpy(&out, seq.data, sizeof(T));
    return true;
  }

 private:
  // Allocates `count` elements of `type`, releasing the old storage first.
  void* Allocate(int32_t type, int32_t count);
  zol::AttrValues values_;
};

// MakeExtern's iterator: hands out the given requests in order, then null.
class ZOLHOST_API RequestIterator final : public zol::ValueIterator {
 public:
  explicit RequestIterator(std::vector<zol::AttrValues*> requests)
      : requests_(std::move(requests)) {}
  zol::AttrValues* Next() override;

 private:
  std::vector<zol::AttrValues*> requests_;
  std::size_t next_ = 0;
};

// CreateInstance's initial values: requests by attribute name (ASCII letters compared without
// regard to case). A request taken through Lookup and Take is never handed out again by Next.
// Look-up handles are 1-based and unique per call; tests can check they were all released.
class ZOLHOST_API InitialValueSet final : public zol::InitialValues {
 public:
  // Adds a request for the attribute named `name` (the request stays the caller's).
  void Add(std::u16string_view name, zol::AttrValues* request);

  zol::AttrValues* Next() override;
  zol::AttrValues* ByName(const zol::WideString* name) override;
  int32_t Lookup(const zol::WideString* name) override;
  int32_t Reserved3() override { return 0; }
  int32_t Reserved4() override { return 0; }
  int32_t Reserved5() override { return 0; }
  zol::AttrValues* Take(int32_t lookup) override;
  int32_t Reserved7() override { return 0; }
  int32_t Reserved8() override { return 0; }
  int32_t ReleaseLookup(int32_t lookup) override;

  // Look-up handles handed out and not yet released.
  int openLookups() const noexcept;
  // True once the request for `name` was taken through Take.
  bool taken(std::u16string_view name) const noexcept;

 private:
  struct Entry {
    std::u16string name;
    zol::AttrValues* request;
    bool taken = false;
  };
  struct LookupRecord {
    std::size_t entry;  // index into entries_
    bool open;
  };
  Entry* Find(std::u16string_view name) noexcept;

  std::vector<Entry> entries_;
  std::vector<LookupRecord> lookups_;  // handle h is lookups_[h - 1]
  std::size_t next_ = 0;
};

}  // namespace zolhost
