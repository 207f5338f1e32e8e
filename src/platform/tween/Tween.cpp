/*
 * Locks the weak record for the length of one call, so an empty handle, or one whose tween has
 * left the list, does nothing and reads as inactive.
 */
#include "platform/tween/Tween.h"

#include "platform/tween/TweenRecord.h"

namespace platform {

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto record = _record.lock(); record && !record->done) record->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    // Each step reads the curve afresh, so changing it midway makes the value jump to where the
    // new curve is at that time.
    if (auto record = _record.lock(); record && !record->done) record->ease = ease;
    return *this;
}

bool Tween::IsActive() const {
    auto record = _record.lock();
    return record && !record->done && record->target;
}

void Tween::Kill() {
    if (auto record = _record.lock()) {
        // The record is only marked here; the next step erases it from the list.
        record->done = true;
        record->onComplete = nullptr;
    }
}

}  // namespace platform
