// Reading the host's initial values of a new instance.
#pragma once

#include <string_view>

#include <zol/host_interfaces.h>
#include <zol/values.h>

#include "support/string_base.h"
#include "values/attr_values.h"

namespace DataCache {

// The request for the attribute `name`, taken from the initial values through a look-up (which
// the iterator then releases), so that the iterator's next-request operation does not hand it
// out again. ErrNotAllowed (69) when there is no iterator or no such request, or when the request
// does not hold exactly one value of `type` (start 1, count 1, that type, and a sequence that
// really carries an element).
AttrValuesDa& GetRequiredValue(zol::InitialValues* initialValues, std::u16string_view name,
                               cDataTypeDa type);

// The request for the attribute `name` asked for by name (the iterator's request-by-name
// operation, which does not take it: the next-request operation still hands it out). The same
// checks and failures as GetRequiredValue.
AttrValuesDa& GetRequestByName(zol::InitialValues* initialValues, std::u16string_view name,
                               cDataTypeDa type);

// The text of the attribute `name`, taken like GetRequiredValue; the empty text when there is no
// iterator or no such request, or when the request does not ask for exactly one value (start 1,
// count 1). A request of one value that is not a string is ErrTypeMismatch (23).
orv::plinth::StringBase GetOptionalStringValue(zol::InitialValues* initialValues,
                                               std::u16string_view name);

}  // namespace DataCache
