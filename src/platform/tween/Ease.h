#pragma once
// Easing curves of tweens: how the fraction of the time that has passed maps to the fraction of the way
// that has been covered. Each starts at 0 and ends at 1.
namespace platform {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic };

// The default of every tween: quick at first, settling gently at the end.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// `t` is clamped to 0..1.
float Evaluate(Ease ease, float t);

}  // namespace platform
