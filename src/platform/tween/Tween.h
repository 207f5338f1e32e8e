#pragma once
// A handle to one running tween, as Tweens hands it out: it sets the easing and the completion callback,
// and reads as done once the tween has completed, was killed or lost its target. Copies share the tween.
#include <functional>
#include <memory>

#include "platform/tween/Ease.h"

namespace platform {

class Tween {
  public:
    Tween() = default;

    // The callback runs once, in the tween step of the frame that reaches the end value, after the value
    // is set. It never runs for a tween that is killed or whose target is destroyed.
    Tween& OnComplete(std::function<void()> callback);
    Tween& SetEase(Ease ease);
    bool IsActive() const;
    // Stops this tween where it is, without the end value and without the callback.
    void Kill();

    // The tween itself, known only inside the tween folder.
    struct Record;

  private:
    friend class Tweens;
    explicit Tween(std::weak_ptr<Record> record) : _record(std::move(record)) {}
    std::weak_ptr<Record> _record;
};

}  // namespace platform
