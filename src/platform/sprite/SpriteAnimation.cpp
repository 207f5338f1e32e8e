/*
 * Works out the picture from the total scaled time since the last restart, so a long frame skips
 * pictures instead of slowing the animation, and writes it to the renderer.
 */
#include "platform/sprite/SpriteAnimation.h"

#include <cmath>

#include "platform/scene/ComponentRegistry.h"
#include "platform/sprite/SpriteRenderer.h"
#include "platform/time/Time.h"

namespace platform {

bool SpriteAnimation::isPlaying() const {
    return IsActiveAndEnabled() && !sprites.empty() && (loop || _frame + 1 < sprites.size());
}

void SpriteAnimation::Restart() {
    _elapsed = 0;
    Show(0);
}

void SpriteAnimation::OnEnable() {
    Restart();
}

void SpriteAnimation::Update() {
    if (sprites.empty() || framesPerSecond <= 0) return;
    _elapsed += Time::deltaTime();
    // A frame boundary that the sum of frame times reaches only up to rounding still counts as reached.
    auto step = static_cast<size_t>(std::floor(_elapsed * framesPerSecond + 1e-6));
    size_t count = sprites.size();
    // At 10 frames per second with 4 sprites, 0.55 s is step 5: a loop shows 5 % 4 = 1, a one-shot
    // stays at 3.
    Show(loop ? step % count : std::min(step, count - 1));
}

SpriteRenderer* SpriteAnimation::Renderer() const {
    if (SpriteRenderer* r = target.Get()) return r;
    return GetComponent<SpriteRenderer>();
}

void SpriteAnimation::Show(size_t frame) {
    // Stored before the range check, so a restart with no sprites still resets the index.
    _frame = frame;
    if (frame >= sprites.size()) return;
    if (SpriteRenderer* r = Renderer()) r->sprite = sprites[frame];
}

}  // namespace platform

TERVANE_COMPONENT_NAMED(platform::SpriteAnimation, SpriteAnimation);
