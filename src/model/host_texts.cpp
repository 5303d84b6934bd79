#include "model/host_texts.h"

#include <zol/status.h>

#include "values/attr_values.h"
#include "values/string_element.h"

namespace DataCache {

namespace {
// The host writes into a constructed string of ours: same layout, buffers on the C heap.
zol::WideString* HostOut(orv::plinth::StringBase& text) noexcept {
  return reinterpret_cast<zol::WideString*>(&text);
}
}  // namespace

orv::plinth::StringBase& HostString(zol::WideString* text) {
  if (text == nullptr || !IsWellFormedString(*text)) throw ErrNullPointer;
  return orv::plinth::StringBase::fromHost(*text);
}

const orv::plinth::StringBase& HostString(const zol::WideString* text) {
  if (text == nullptr || !IsReadableString(*text)) throw ErrNullPointer;
  return orv::plinth::StringBase::fromHost(*text);
}

orv::plinth::StringBase ElementName(zol::AppElement& element) {
  orv::plinth::StringBase name;
  element.GetName(HostOut(name));
  return name;
}

orv::plinth::StringBase AttributeName(zol::AppAttribute* attribute) {
  // A request about the attribute asks it for its name exactly as every other request does.
  const AttrValuesDa request(0, 0, attribute);
  return request.GetAttributeName();
}

orv::plinth::StringBase SelectionText(zol::Selection* selection) {
  orv::plinth::StringBase text;
  if (selection != nullptr) selection->GetText(HostOut(text));
  return text;
}

}  // namespace DataCache
