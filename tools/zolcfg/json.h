// The JSON documents zolcfg reads and writes: objects keep their members in the order given.
#pragma once

#include <nlohmann/json.hpp>

namespace zolcfg {

using Json = nlohmann::ordered_json;

}  // namespace zolcfg
