// Instance handles in value sequences: listings and relation attributes.
#pragma once

#include <span>
#include <vector>

#include "model/inst_elem.h"
#include "values/attr_values.h"
#include "values/value_seq.h"

class ModelRoot;

namespace DataCache {

// Fills `slots`, the DT_ID storage `sequence` has just reserved (it holds at least
// instances.size() elements), with one new handle per instance and commits that many. When a
// handle cannot be made, the handles made so far are released, the sequence is abandoned and the
// failure passes on.
void StoreHandles(ValueSeqDa& sequence, void* slots, std::span<InstElem* const> instances);

// Replaces the contents of `sequence` with one DT_ID value, a new handle for `instance`. Storage
// that cannot be reserved is ErrOutOfMemory (81); a handle that cannot be made passes its failure
// on and leaves the sequence empty.
void AssignHandle(ValueSeqDa& sequence, InstElem& instance);

// Answers a relation attribute: writes handles for the instances of `list` inside the request's
// window (from its 0-based start index, at most its count). A start beyond the list is
// ErrOutOfRange (14); an empty window writes nothing and leaves the sequence as it was; storage
// that cannot be reserved (a negative count included) is ErrOutOfMemory (81).
void FillRelationValues(const std::vector<InstElem*>& list, AttrValuesDa& request);

// The instances behind the DT_ID values of the request, in order. Each handle must name a live
// instance of `root` (ErrInvalidInstance, 34, otherwise, also for a null handle); values of any
// other type are ErrTypeMismatch (23). A sequence without values gives an empty list.
std::vector<InstElem*> InstancesFromHandles(ModelRoot& root, const AttrValuesDa& request);

}  // namespace DataCache
