/*
 * Maps method names to callable objects and answers tagged requests through that table. One text
 * carries the whole call: HandleRequest strips it down to the parameters, Dispatch lets the method
 * overwrite them with its result, and HandleRequest wraps that result again.
 */
#include "driver/dispatch.h"

#include "params/to_xml_stream.h"

namespace DcPluginLib {

using orv::plinth::StringBase;

void ToDispatch::Store(std::u16string_view name, std::unique_ptr<ToCallFunctorAbstract> method) {
  const auto found = methods_.find(name);
  if (found != methods_.end()) {
    found->second = std::move(method);
  } else {
    methods_.emplace(StringBase(name), std::move(method));
  }
}

bool ToDispatch::Dispatch(std::u16string_view name, StringBase& text, int32_t* status) {
  const auto found = methods_.find(name);
  if (found == methods_.end()) return false;
  const int32_t code = found->second->Call(text);
  if (status != nullptr) *status = code;
  return true;
}

bool ToDispatch::HandleRequest(StringBase& request, int32_t* status) {
  ToXMLStream stream(request);
  const StringBase call = stream.Get(u"method");
  if (call.empty()) return false;

  // The method is the first element of the call in table order; its text holds the parameters.
  stream.SetText(call);
  const StringBase name = stream.NextName();
  // If method holds an element Foo with the text 7, name is Foo and request becomes 7; a result of
  // 8 goes back inside Fooresponse.
  request = stream.Get(name.view());
  if (!Dispatch(name.view(), request, status)) return false;

  ToXMLStream response;
  response.Add((name + u"response").view(), request.view());
  ToXMLStream outer;
  outer.Add(u"method", response.ToString().view());
  request = outer.ToString();
  return true;
}

}  // namespace DcPluginLib
