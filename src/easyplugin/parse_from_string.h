// Parsing one XML document held in memory through a tree of states.
#pragma once

#include <string_view>

#include <xercesc/util/XercesDefs.hpp>
#include <zol/com.h>

#include "easyplugin/sax_state.h"
#include "support/string_base.h"

namespace EasyPlugin {

// The most general-entity expansions one document may make; beyond it the document fails.
inline constexpr XMLSize_t kEntityExpansionLimit = 20;

// Parses `text` (UTF-16, starting with an XML declaration that names a UTF-16 encoding) and
// drives `rootState` and its children while the root element is called exactly `rootName`
// (another root drives nothing). Answers S_OK, or E_FAIL when the parser reported an error or a
// fatal error or threw a SAX or XML exception; warnings alone do not fail. Calls already made to
// the states stand after a failure. The document may validate against an internal DTD subset, but
// nothing it names outside itself (external DTD or entity) is ever opened: such a document fails,
// as does one that expands more than kEntityExpansionLimit general entities. Keeps no reference
// to `rootState` after returning. Other exceptions (memory exhaustion, or thrown by a state) pass
// to the caller. The XML platform must be initialised.
HRESULT ParseFromString(const orv::plinth::StringBase& text, std::u16string_view rootName,
                        ISAXState* rootState);

}  // namespace EasyPlugin
