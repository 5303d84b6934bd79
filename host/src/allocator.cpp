/*
 * Hands out typed, zeroed arrays through DaNew and takes them back through DaDelete, recording
 * both so that a test can find leaks, unknown pointers and wrong type codes. The live map
 * remembers the type and count of each block, and DaDelete relies on that record rather than on
 * its caller's type. Tallies, error counters and the number of failures still to inject share one
 * mutex with the map.
 */
#include <zol/values.h>
#include <zolhost/allocator.h>
#include <zol/task_memory.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace zolhost {
namespace {

struct Live {
  int32_t type;
  int32_t count;
};

struct Tally {
  int news = 0;
  int releases = 0;
};

// One registry for the process; a function-local static so it exists before any caller.
struct Registry {
  std::mutex lock;
  std::unordered_map<void*, Live> live;
  // Keyed by type and count, so three blocks of one element and one block of three are tallied
  // apart.
  std::map<std::pair<int32_t, int32_t>, Tally> tallies;
  int badReleases = 0;
  int typeMismatches = 0;
  int failuresLeft = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Frees only the character buffers; the array holding the strings comes from calloc and is freed
// by the caller.
void DestroyStrings(void* data, int32_t count) {
  auto* strings = static_cast<zol::WideString*>(data);
  for (int32_t i = 0; i < count; ++i) zol::TaskFree(strings[i].begin);
}

// Gives every element an empty string in a buffer of its own; on failure frees what it made
// (the zeroed elements not yet reached hold null, which TaskFree ignores).
bool ConstructStrings(void* data, int32_t count) {
  auto* strings = static_cast<zol::WideString*>(data);
  for (int32_t i = 0; i < count; ++i) {
    auto* buffer = static_cast<char16_t*>(zol::TaskAlloc(sizeof(char16_t)));
    if (buffer == nullptr) {
      DestroyStrings(data, i);
      return false;
    }
    *buffer = 0;
    strings[i] = {buffer, buffer, buffer};
  }
  return true;
}

}  // namespace

// Zero means an unknown type, which DaNew turns into a null result.
std::size_t ElementSize(int32_t type) noexcept {
  switch (type) {
    case DataCache::DT_BYTE:
    case DataCache::DT_SBYTE:
      return 1;
    case DataCache::DT_SHORT:
    case DataCache::DT_USHORT:
      return 2;
    case DataCache::DT_LONG:
    case DataCache::DT_ULONG:
    case DataCache::DT_FLOAT:
      return 4;
    case DataCache::DT_LONGLONG:
    case DataCache::DT_ULONGLONG:
    case DataCache::DT_DOUBLE:
    case DataCache::DT_ID:
      return 8;
    case DataCache::DT_DATE:
      return sizeof(zol::TimeStamp);
    case DataCache::DT_STRING:
      return sizeof(zol::WideString);
    default:
      return 0;
  }
}

// Counts arrays, not bytes; the buffers inside a string array are not counted separately.
std::size_t LiveAllocations() noexcept {
  std::lock_guard guard(registry().lock);
  return registry().live.size();
}

int NewCalls(int32_t type, int32_t count) noexcept {
  std::lock_guard guard(registry().lock);
  auto it = registry().tallies.find({type, count});
  return it == registry().tallies.end() ? 0 : it->second.news;
}

int ReleasedCalls(int32_t type, int32_t count) noexcept {
  std::lock_guard guard(registry().lock);
  auto it = registry().tallies.find({type, count});
  return it == registry().tallies.end() ? 0 : it->second.releases;
}

int BadReleases() noexcept {
  std::lock_guard guard(registry().lock);
  return registry().badReleases;
}

int TypeMismatchedReleases() noexcept {
  std::lock_guard guard(registry().lock);
  return registry().typeMismatches;
}

// Live blocks stay registered, since forgetting them would turn their later release into a bad
// one. Such a release then shows up in a tally without a matching new.
void ResetAllocationRecords() noexcept {
  std::lock_guard guard(registry().lock);
  registry().tallies.clear();
  registry().badReleases = 0;
  registry().typeMismatches = 0;
  registry().failuresLeft = 0;
}

void FailNextAllocations(int calls) noexcept {
  std::lock_guard guard(registry().lock);
  registry().failuresLeft = calls < 0 ? 0 : calls;
}

}  // namespace zolhost

using zolhost::Live;
using zolhost::registry;

extern "C" void* DaNew(int32_t type, int32_t count) {
  const std::size_t size = zolhost::ElementSize(type);
  if (size == 0 || count < 1) return nullptr;
  auto& r = registry();
  // The mutex is not recursive and stays held to the end, so nothing called from here may use the
  // query functions above.
  std::lock_guard guard(r.lock);
  // Calls refused above for a bad type or count do not use up an injected failure.
  if (r.failuresLeft > 0) {
    --r.failuresLeft;
    return nullptr;
  }
  void* data = std::calloc(static_cast<std::size_t>(count), size);
  if (data == nullptr) return nullptr;
  if (type == DataCache::DT_STRING && !zolhost::ConstructStrings(data, count)) {
    std::free(data);
    return nullptr;
  }
  // Either map may throw while growing. If the tally does, the block is already in the live map,
  // so the handler erases it before freeing the memory; erasing an absent key does nothing.
  try {
    r.live.emplace(data, Live{type, count});
    ++r.tallies[{type, count}].news;
  } catch (const std::bad_alloc&) {
    r.live.erase(data);
    if (type == DataCache::DT_STRING) zolhost::DestroyStrings(data, count);
    std::free(data);
    return nullptr;
  }
  return data;
}

extern "C" void DaDelete(int32_t type, void* data) {
  if (data == nullptr) return;
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.live.find(data);
  // An unknown or already released pointer is only counted, never read or freed.
  if (it == r.live.end()) {
    ++r.badReleases;
    return;
  }
  const Live live = it->second;
  r.live.erase(it);
  if (live.type != type) ++r.typeMismatches;
  // The recorded type decides: a string array released as DT_LONG counts as a mismatch, yet its
  // character buffers are still freed.
  if (live.type == DataCache::DT_STRING) zolhost::DestroyStrings(data, live.count);
  ++r.tallies[{live.type, live.count}].releases;
  std::free(data);
}
