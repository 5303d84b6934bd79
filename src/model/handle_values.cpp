#include "model/handle_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <zol/instance_handle.h>
#include <zol/status.h>

#include "model/model_root.h"
#include "model/to_plugin_instance.h"

namespace DataCache {

void StoreHandles(ValueSeqDa& sequence, void* slots, std::span<InstElem* const> instances) {
  auto** handles = static_cast<IPluginInstanceDa**>(slots);
  std::size_t made = 0;
  try {
    // `made` counts finished handles only: when Create throws for the third instance it is 2, so
    // slots 0 and 1 are released and the unwritten slot 2 is not touched.
    for (; made < instances.size(); ++made)
      handles[made] = ToIPluginInstanceImp::Create(*instances[made]);
  } catch (...) {
    // Nobody would ever release the handles of an abandoned sequence.
    for (std::size_t i = 0; i < made; ++i) handles[i]->Release();
    sequence.Abandon();
    throw;
  }
  sequence.Commit(static_cast<int32_t>(made));
}

void AssignHandle(ValueSeqDa& sequence, InstElem& instance) {
  InstElem* const instances[] = {&instance};
  StoreHandles(sequence, sequence.ReserveOrThrow(DT_ID, 1), instances);
}

void FillRelationValues(const std::vector<InstElem*>& list, AttrValuesDa& request) {
  const auto start = static_cast<std::size_t>(request.GetStartIndex());
  if (list.size() < start) throw ErrOutOfRange;
  const auto available = static_cast<int32_t>(
      std::min<std::size_t>(list.size() - start, std::numeric_limits<int32_t>::max()));
  // With 10 instances, start 7 and count 5, available is 3 and instances 7 to 9 are written. A
  // start equal to the list size passes the range check and writes nothing.
  const int32_t written = std::min(request.GetCount(), available);
  if (written == 0) return;
  ValueSeqDa& sequence = request.GetSequence();
  void* slots = sequence.ReserveOrThrow(DT_ID, written);
  StoreHandles(sequence, slots, std::span(list).subspan(start, static_cast<std::size_t>(written)));
}

std::vector<InstElem*> InstancesFromHandles(ModelRoot& root, const AttrValuesDa& request) {
  const ValueSeqDa& sequence = request.GetSequence();
  const int32_t count = sequence.GetCount();
  std::vector<InstElem*> instances;
  if (count <= 0) return instances;
  // Checked before the cast below, which reads the slots as handle pointers.
  if (sequence.GetType() != DT_ID) throw ErrTypeMismatch;
  if (sequence.GetData() == nullptr) throw ErrNullPointer;
  instances.reserve(static_cast<std::size_t>(count));
  const auto* handles = static_cast<IPluginInstanceDa* const*>(sequence.GetData());
  for (int32_t i = 0; i < count; ++i) {
    InstElem* instance = root.LiveInstanceOf(handles[i]);
    if (instance == nullptr) throw ErrInvalidInstance;
    instances.push_back(instance);
  }
  return instances;
}

}  // namespace DataCache
