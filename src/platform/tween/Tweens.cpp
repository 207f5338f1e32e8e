/*
 * Keeps the list of running tweens and moves them once a frame. The static shorthands find or
 * create the instance of the current runtime, which fills in a record, appends it to the list and
 * returns a weak handle to it. Step reads the start value on a record's first pass, writes the
 * eased value, runs the callback at the end and erases finished records last. Killing only marks a
 * record as done, so the list keeps its shape when a callback kills tweens while Step is looping.
 */
#include "platform/tween/Tweens.h"

#include <algorithm>

#include "platform/runtime/Runtime.h"
#include "platform/tween/TweenRecord.h"
#include "platform/ui/RectTransform.h"

namespace platform {
namespace {

// Pairs the instance with the runtime it was made for. The reference is weak, so it does not keep
// the tweens alive once the runtime drops its hook.
struct Installed {
    std::weak_ptr<Tweens> tweens;
    Runtime* runtime = nullptr;
};
Installed g_installed;

using Property = Tween::Record::Property;

// For the anchored position, a target that is not a RectTransform reads as zero, and Write leaves
// such a target alone.
Vector3 Read(const Transform& target, Property property) {
    if (property == Property::LocalScale) return target.localScale;
    auto* rect = dynamic_cast<const RectTransform*>(&target);
    return rect ? Vector3{rect->anchoredPosition.x, rect->anchoredPosition.y, 0} : Vector3{};
}

void Write(Transform& target, Property property, Vector3 value) {
    if (property == Property::LocalScale) {
        target.localScale = value;
    } else if (auto* rect = dynamic_cast<RectTransform*>(&target)) {
        rect->anchoredPosition = {value.x, value.y};
    }
}

}  // namespace

Tweens* Tweens::CurrentOrNull() {
    auto tweens = g_installed.tweens.lock();
    // A living instance counts only while its own runtime is the current one; otherwise Current
    // makes a new one for the new runtime.
    if (!tweens || g_installed.runtime != Runtime::TryGet()) return nullptr;
    return tweens.get();
}

Tweens& Tweens::Current() {
    if (Tweens* tweens = CurrentOrNull()) return *tweens;
    Runtime& runtime = Runtime::Get();
    auto tweens = std::make_shared<Tweens>();
    g_installed = {tweens, &runtime};
    // NOTE: the hook owns the tweens, so they live exactly as long as the runtime's frame loop.
    runtime.AddFrameHook(FramePhase::AfterCoroutines,
                         [tweens, &runtime] { tweens->Step(runtime.time().deltaTime); });
    return *tweens;
}

Tween Tweens::AnchorPos(RectTransform& target, Vector2 to, float seconds) {
    return Current().MoveAnchoredPosition(target, to, seconds);
}

Tween Tweens::Scale(Transform& target, Vector3 to, float seconds) {
    return Current().ScaleTo(target, to, seconds);
}

int Tweens::Kill(const Transform& target) {
    Tweens* tweens = CurrentOrNull();
    return tweens ? tweens->KillTweensOf(target) : 0;
}

Tween Tweens::MoveAnchoredPosition(RectTransform& target, Vector2 to, float seconds) {
    auto record = std::make_shared<Tween::Record>();
    record->target = Ref<Transform>(&target);
    record->property = Property::AnchoredPosition;
    record->to = {to.x, to.y, 0};
    record->seconds = seconds;
    return Add(std::move(record));
}

Tween Tweens::ScaleTo(Transform& target, Vector3 to, float seconds) {
    auto record = std::make_shared<Tween::Record>();
    record->target = Ref<Transform>(&target);
    record->property = Property::LocalScale;
    record->to = to;
    record->seconds = seconds;
    return Add(std::move(record));
}

Tween Tweens::Add(std::shared_ptr<Tween::Record> record) {
    // The weak reference has to be taken before the move below empties `record`.
    std::weak_ptr<Tween::Record> weak = record;
    _tweens.push_back(std::move(record));
    return Tween(std::move(weak));
}

int Tweens::KillTweensOf(const Transform& target) {
    int killed = 0;
    for (auto& record : _tweens) {
        // Finished and killed records stay in the list until Step erases them, so they are skipped
        // to keep the count right.
        if (record->done || record->target.Get() != &target) continue;
        record->done = true;
        record->onComplete = nullptr;
        ++killed;
    }
    return killed;
}

bool Tweens::IsTweening(const Transform& target) const {
    return std::any_of(_tweens.begin(), _tweens.end(),
                       [&](const auto& record) { return !record->done && record->target.Get() == &target; });
}

size_t Tweens::count() const {
    return static_cast<size_t>(std::count_if(
        _tweens.begin(), _tweens.end(), [](const auto& record) { return !record->done && record->target; }));
}

void Tweens::Step(float seconds) {
    // Tweens added by a callback below join the list but not this pass.
    const size_t running = _tweens.size();
    for (size_t i = 0; i < running; ++i) {
        // Holds its own share of the record, because a callback can add tweens and make the vector
        // reallocate.
        std::shared_ptr<Tween::Record> record = _tweens[i];
        if (record->done) continue;
        Transform* target = record->target.Get();
        if (!target) {
            record->done = true;
            record->onComplete = nullptr;
            continue;
        }
        if (!record->started) {
            record->started = true;
            record->from = Read(*target, record->property);
        }
        record->elapsed += seconds;
        // With a duration of 0 the first step already finishes, so the division below is not
        // reached. Example: a duration of 0.5 with 0.25 elapsed gives OutQuad a fraction of 0.5,
        // and k becomes 0.75.
        const bool finished = record->elapsed >= record->seconds;
        const float k = finished ? 1.0f : Evaluate(record->ease, record->elapsed / record->seconds);
        // The last step writes the end value itself, so no rounding from the interpolation
        // remains.
        Write(*target, record->property,
              finished ? record->to : record->from + (record->to - record->from) * k);
        if (!finished) continue;
        // Set before the callback runs, so the callback sees this tween as inactive and killing
        // the target's tweens does not count it.
        record->done = true;
        // Moved out of the record first: a Kill from inside the callback clears the record's
        // function, but not the one that is running.
        if (auto callback = std::move(record->onComplete)) callback();
    }
    // Erasing waits for the end of the loop, since removing records earlier would shift the
    // indexes it goes by.
    std::erase_if(_tweens, [](const auto& record) { return record->done; });
}

}  // namespace platform
