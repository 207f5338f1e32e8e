#pragma once
// Value tweening of the frame loop: moves a rectangle's anchored position or scales a transform towards a
// target value over a duration in scaled game time, along an easing curve (kDefaultEase unless set). All
// tweens advance once a frame, in the loop's tween step right after coroutines and timers; a tween made
// during that step (from a completion callback) first moves in the next frame. Each tween reads its start
// value when it first moves, so a value set in the same frame before that is where it starts from.
// NOTE: tweens hold their targets weakly: a tween whose target is destroyed ends silently, without its
// callback.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/base/Vector.h"
#include "platform/tween/Tween.h"

namespace platform {

class Object;
class RectTransform;
class Runtime;
class Transform;

class Tweens {
  public:
    // The tweens of the running frame loop, made on first use; they live as long as that frame loop.
    static Tweens& Current();
    static Tweens* CurrentOrNull();

    // Shorthands on the current frame loop's tweens.
    static Tween AnchorPos(RectTransform& target, Vector2 to, float seconds);
    static Tween Scale(Transform& target, Vector3 to, float seconds);
    // Stops every tween of `target` where it is, without end values or callbacks; how many there were.
    static int Kill(const Transform& target);

    Tween MoveAnchoredPosition(RectTransform& target, Vector2 to, float seconds);
    Tween ScaleTo(Transform& target, Vector3 to, float seconds);
    int KillTweensOf(const Transform& target);
    bool IsTweening(const Transform& target) const;
    size_t count() const;

    // The tween step: advances every tween by `seconds` of scaled time.
    void Step(float seconds);

  private:
    Tween Add(std::shared_ptr<Tween::Record> record);

    std::vector<std::shared_ptr<Tween::Record>> _tweens;
};

}  // namespace platform
