// Named methods that the host calls through GetParameter, and the table that dispatches them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "support/compare.h"
#include "support/string_base.h"

namespace DcPluginLib {

// A registered method: runs on a text that holds its parameters on entry and its result on return.
class ToCallFunctorAbstract {
 public:
  virtual ~ToCallFunctorAbstract() = default;
  // Runs the method with `text` (parameters in, result out); answers its status code.
  virtual int32_t Call(orv::plinth::StringBase& text) = 0;
};

// A method that is a member function of `Target`, run on one object of it.
template <class Target>
class ToCallFunctorTemplate final : public ToCallFunctorAbstract {
 public:
  using Method = int32_t (Target::*)(orv::plinth::StringBase& text);

  // Both must be non-null and the object must outlive this method object.
  ToCallFunctorTemplate(Method method, Target* object) : method_(method), object_(object) {}

  int32_t Call(orv::plinth::StringBase& text) override { return (object_->*method_)(text); }

 private:
  Method method_;
  Target* object_;
};

// The method table of a driver object. Method names are compared case-insensitively, so a request
// that spells a name in another case reaches the same method. Owns its method objects.
class ToDispatch {
 public:
  ToDispatch() = default;
  ToDispatch(const ToDispatch&) = delete;
  ToDispatch& operator=(const ToDispatch&) = delete;
  virtual ~ToDispatch() = default;

  // Makes `name` run `method` on `object`, replacing a method registered under the same name
  // (the name keeps its first spelling). Does nothing when the object or the method is null.
  template <class Target>
  void Register(std::u16string_view name, Target* object,
                typename ToCallFunctorTemplate<Target>::Method method) {
    if (object == nullptr || method == nullptr) return;
    Store(name, std::make_unique<ToCallFunctorTemplate<Target>>(method, object));
  }

  // Runs the method registered under `name` with `text`, writes the code it answers (0 included)
  // into *status (skipped when null) and answers true. Answers false and touches nothing when no
  // method has that name.
  bool Dispatch(std::u16string_view name, orv::plinth::StringBase& text, int32_t* status);

  // Answers a request "<method><NAME>parameters</NAME></method>". When the request names no
  // method (no "method" element, an empty one, or not tagged text), answers false and leaves
  // everything as it was. Otherwise `request` is replaced by the parameters and the method is
  // dispatched; an unknown method answers false and leaves the parameters in `request`. A known one
  // sets *status and `request` becomes "<method><NAMEresponse>result</NAMEresponse></method>",
  // NAME spelled as in the request and the result unescaped; answers true.
  bool HandleRequest(orv::plinth::StringBase& request, int32_t* status);

 private:
  void Store(std::u16string_view name, std::unique_ptr<ToCallFunctorAbstract> method);

  std::map<orv::plinth::StringBase, std::unique_ptr<ToCallFunctorAbstract>, orv::plinth::NoCaseLess>
      methods_;
};

}  // namespace DcPluginLib
