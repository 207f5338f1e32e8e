#pragma once
// What one tween is, shared by its handles and the list of running tweens (inside the tween folder only).
#include <functional>

#include "platform/base/Ref.h"
#include "platform/base/Vector.h"
#include "platform/object/Transform.h"
#include "platform/tween/Tween.h"

namespace platform {

struct Tween::Record {
    enum class Property { AnchoredPosition, LocalScale };

    Ref<Transform> target;
    Property property = Property::LocalScale;
    Vector3 from{};
    Vector3 to{};
    float seconds = 0;
    float elapsed = 0;
    Ease ease = kDefaultEase;
    bool started = false;
    bool done = false;
    std::function<void()> onComplete;
};

}  // namespace platform
