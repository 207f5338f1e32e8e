#pragma once
// The engine's JSON value type by name only, for headers that take or give it by reference; code that
// reads or builds values includes platform/base/Json.h.
#include "nlohmann/json_fwd.hpp"

namespace platform {
using Json = nlohmann::ordered_json;
}
