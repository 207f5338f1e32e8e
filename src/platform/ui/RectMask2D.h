#pragma once
// Clips its object's children to the object's rectangle: what lies outside is neither drawn nor hit (the
// visible window of a scroll view, the list of an open dropdown).
#include "platform/object/Component.h"

namespace platform {

class RectMask2D : public Component {};

}  // namespace platform
