// A host module with an allocation entry point but no release entry point.
#include <cstdint>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void* DaNew(int32_t, int32_t count) {
  return count > 0 ? std::calloc(static_cast<std::size_t>(count), 8) : nullptr;
}
