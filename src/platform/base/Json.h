#pragma once
// The JSON value type of the engine: nlohmann's ordered variant, so written keys keep their order.
#include "nlohmann/json.hpp"
#include "platform/base/JsonFwd.h"
