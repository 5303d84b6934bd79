// The configuration's values as JSON, as show, get, list, export and import show them: texts
// UTF-8, relations as names or file-filter objects.
#pragma once

#include <string>
#include <vector>

#include "catalog.h"
#include "json.h"

namespace zolcfg {

// A file filter as an object of its description, extension and user-defined flag, each null
// when the driver refused to read it.
Json ToJson(const FilterFields& filter);
// A related instance: a file filter as an object, anything else by name.
Json ToJson(const Related& related);
// An attribute's value: null for none, a text, an array of texts, a number, {"size": bytes} for
// the icon, one related instance, or an array of them.
Json ToJson(const AttributeValue& value);
// The readings as one object, each attribute by its name in reading order (null when refused).
Json ToJson(const std::vector<Reading>& readings);

// The text of a JSON string value as UTF-16 (empty for anything else).
std::u16string TextOf(const Json& value);

}  // namespace zolcfg
