// Environment variables of the process.
#pragma once

#include <optional>
#include <string>

namespace zol::platform {

// The value of environment variable `name`, or nothing when it is not set.
std::optional<std::string> GetEnvironmentVariable(const std::string& name);

}  // namespace zol::platform
