// Reference-counted states that follow the element structure of an XML document.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include <xercesc/sax/AttributeList.hpp>

#include "support/compare.h"
#include "support/string_base.h"

namespace EasyPlugin {

// The state of one element kind. Made on the heap with a count of 1; Release at 0 destroys it.
// The order of the virtual functions is fixed.
class ISAXState {
 protected:
  // Declared ahead of every other virtual function so that it heads the table. Protected: only
  // Release destroys a state.
  virtual ~ISAXState() = default;

 public:
  ISAXState(const ISAXState&) = delete;
  ISAXState& operator=(const ISAXState&) = delete;

  // Adds a reference; answers the new count.
  virtual int32_t AddRef() noexcept;
  // Drops a reference and destroys the object at 0; answers the new count.
  virtual int32_t Release() noexcept;
  // The element of this state started with these attributes. Default: nothing.
  virtual void OnStart(xercesc::AttributeList& attributes);
  // One piece of the element's text as the parser delivered it. Default: nothing.
  virtual void OnCharacters(std::u16string_view text);
  // The element of this state ended. Default: nothing.
  virtual void OnEnd();
  // The state of a child element called `name`, carrying a reference for the caller, or null when
  // the child is not known here (it is then ignored with everything inside it).
  virtual ISAXState* GetChild(std::u16string_view name) = 0;

 protected:
  ISAXState() = default;

 private:
  int32_t references_ = 1;
};

// Holds one reference to a state and releases it when it goes away.
class StateRef {
 public:
  StateRef() = default;
  // Takes over the reference the caller holds on `state` (which may be null).
  static StateRef Adopt(ISAXState* state) noexcept { return StateRef(state); }
  // Adds a reference of its own to `state` (which may be null).
  static StateRef Share(ISAXState* state) noexcept {
    if (state != nullptr) state->AddRef();
    return StateRef(state);
  }
  StateRef(StateRef&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  StateRef& operator=(StateRef&& other) noexcept {
    StateRef old(std::move(*this));
    state_ = std::exchange(other.state_, nullptr);
    return *this;
  }
  StateRef(const StateRef&) = delete;
  StateRef& operator=(const StateRef&) = delete;
  ~StateRef() {
    if (state_ != nullptr) state_->Release();
  }

  ISAXState* get() const noexcept { return state_; }
  ISAXState* operator->() const noexcept { return state_; }
  explicit operator bool() const noexcept { return state_ != nullptr; }
  // Hands the reference to the caller.
  ISAXState* release() noexcept { return std::exchange(state_, nullptr); }

 private:
  explicit StateRef(ISAXState* state) noexcept : state_(state) {}
  ISAXState* state_ = nullptr;
};

// Makes a state of kind T; the reference it starts with belongs to the result.
template <class T, class... Args>
StateRef MakeState(Args&&... args) {
  return StateRef::Adopt(new T(std::forward<Args>(args)...));
}

// A state with a table of child states whose names are compared without regard to case.
class ISAXStateImpl : public ISAXState {
 public:
  // The registered child of that name with a reference for the caller, or null.
  ISAXState* GetChild(std::u16string_view name) override;
  // Registers `state` as the child called `name`, taking a reference of its own on it.
  void RegisterChild(std::u16string_view name, ISAXState* state);

 protected:
  ISAXStateImpl() = default;
  // Makes a state of kind T and registers it under `name`.
  template <class T, class... Args>
  void RegisterNew(std::u16string_view name, Args&&... args) {
    StateRef child = MakeState<T>(std::forward<Args>(args)...);
    RegisterChild(name, child.get());
  }

 private:
  std::map<orv::plinth::StringBase, StateRef, orv::plinth::NoCaseLess> children_;
};

// Stands above the document's root element: it knows only the expected root name, compared
// exactly, and hands out the root state for it.
class ISAXStateRootImpl : public ISAXState {
 public:
  // Keeps `rootName` and a reference of its own on `rootState`.
  ISAXStateRootImpl(std::u16string_view rootName, ISAXState* rootState);
  // The root state with a reference for the caller when `name` is the root name, else null.
  ISAXState* GetChild(std::u16string_view name) override;

 private:
  orv::plinth::StringBase rootName_;
  StateRef rootState_;
};

}  // namespace EasyPlugin
