// The method "LastFailureGet": why the driver object's last request failed, as far as the layer
// that refused it knew. Status codes stay as they are; a host that never asks sees nothing of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/failure_cause.h"
#include "support/string_base.h"

namespace PLUGIN {

// The name under which the driver object registers the method.
inline constexpr std::u16string_view kLastFailureMethod = u"LastFailureGet";

// "<failure>cause</failure>", followed by "<file>path</file>" when `path` (UTF-8) is not empty;
// the text that this method and the transaction methods answer for a failure.
orv::plinth::StringBase FailureText(std::string_view cause, const std::string& path);

// Ignores the parameters in `text` and replaces them with the failure text of `failure`, or the
// empty text when there is none (the last request succeeded, or its failure has no known cause).
// Answers 0.
int32_t WriteLastFailure(const std::optional<zol::support::FailureCause>& failure,
                         orv::plinth::StringBase& text);

}  // namespace PLUGIN
