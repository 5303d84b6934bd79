/*
 * Counts references to states and finds the child state for an element name. A child handed out
 * also stays in its table, so the same object serves every element of that name under that parent.
 */
#include "easyplugin/sax_state.h"

namespace EasyPlugin {

int32_t ISAXState::AddRef() noexcept { return ++references_; }

int32_t ISAXState::Release() noexcept {
  // The count is copied first because the object may be gone by the return.
  const int32_t remaining = --references_;
  if (remaining == 0) delete this;
  return remaining;
}

void ISAXState::OnStart(xercesc::AttributeList&) {}
void ISAXState::OnCharacters(std::u16string_view) {}
void ISAXState::OnEnd() {}

ISAXState* ISAXStateImpl::GetChild(std::u16string_view name) {
  const auto found = children_.find(name);
  if (found == children_.end()) return nullptr;
  // The added reference passes to the caller, and the table keeps its own.
  return StateRef::Share(found->second.get()).release();
}

void ISAXStateImpl::RegisterChild(std::u16string_view name, ISAXState* state) {
  // A name already present, in whatever letter case, gets the new state and its old one is
  // released.
  children_.insert_or_assign(orv::plinth::StringBase(name), StateRef::Share(state));
}

ISAXStateRootImpl::ISAXStateRootImpl(std::u16string_view rootName, ISAXState* rootState)
    : rootName_(rootName), rootState_(StateRef::Share(rootState)) {}

ISAXState* ISAXStateRootImpl::GetChild(std::u16string_view name) {
  if (name != rootName_.view()) return nullptr;
  return StateRef::Share(rootState_.get()).release();
}

}  // namespace EasyPlugin
