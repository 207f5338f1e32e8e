/*
 * Keeps input in static state: BeginFrame clears the one-frame values, then the Feed calls fill
 * them in.
 */
#include "platform/input/Input.h"

#include "platform/sprite/Camera.h"

namespace platform {

std::optional<Vector2> Input::pointerWorldPosition() {
    Camera* camera = Camera::main();
    if (!camera) return std::nullopt;
    Vector3 world = camera->ScreenToWorldPoint({_position.x, _position.y, 0});
    return Vector2{world.x, world.y};
}

void Input::BeginFrame() {
    _down = _up = _back = _backspace = _return = _console = false;
    _text.clear();
    _scroll = {};
}

void Input::FeedPointer(Vector2 screenPosition, bool held) {
    _position = screenPosition;
    // Compared with the previous report, so a press and a release fed within one frame leave both
    // flags set.
    if (held && !_held) _down = true;
    if (!held && _held) _up = true;
    _held = held;
}

void Input::Reset() {
    BeginFrame();
    _held = false;
    _position = {};
    _composition.clear();
}

}  // namespace platform
