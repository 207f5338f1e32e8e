#include "platform/input/Input.h"

namespace platform {

void Input::BeginFrame() {
    _down = _up = _back = _backspace = _return = false;
    _text.clear();
}

void Input::FeedPointer(Vector2 screenPosition, bool held) {
    _position = screenPosition;
    if (held && !_held) _down = true;
    if (!held && _held) _up = true;
    _held = held;
}

void Input::Reset() {
    BeginFrame();
    _held = false;
    _position = {};
}

}  // namespace platform
