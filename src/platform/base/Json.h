#pragma once
// The JSON value type of the engine: nlohmann's ordered variant, so written keys keep their order.
#include "nlohmann/json.hpp"

namespace platform {
using Json = nlohmann::ordered_json;
}
