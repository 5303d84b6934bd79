// Texts the host's objects report, and the driver's strings handed to the host to read.
#pragma once

#include <zol/host_interfaces.h>
#include <zol/wide_string.h>

#include "support/string_base.h"

namespace DataCache {

// The name the application element reports (place 3).
orv::plinth::StringBase ElementName(zol::AppElement& element);
// The name the application attribute reports (place 3); ErrNoValue (21) for a null attribute.
orv::plinth::StringBase AttributeName(zol::AppAttribute* attribute);
// The selection's text (place 0); the empty text for a null selection.
orv::plinth::StringBase SelectionText(zol::Selection* selection);

// The host's string object seen as the driver's string, to read (const) or also assign in place
// (no copy). ErrNullPointer (26) for null and for pointers that describe no text to read
// (IsReadableString) or no buffer to assign (IsWellFormedString), which would otherwise make the
// driver read or write outside the host's buffer.
orv::plinth::StringBase& HostString(zol::WideString* text);
const orv::plinth::StringBase& HostString(const zol::WideString* text);

// The driver's string as the host reads it (same layout, no copy).
inline const zol::WideString* HostView(const orv::plinth::StringBase& text) noexcept {
  return reinterpret_cast<const zol::WideString*>(&text);
}

}  // namespace DataCache
