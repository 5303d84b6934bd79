// The C runtime's text for an error number.
#pragma once

#include <string>

namespace zol::platform {

// The runtime's message for errno value `errorNumber` (for example "No such file or directory");
// empty when the runtime has no text.
std::string ErrorText(int errorNumber);

}  // namespace zol::platform
