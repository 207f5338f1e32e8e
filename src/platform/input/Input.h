#pragma once
// Input as the frame sees it: the primary pointer (mouse or first touch) held and where, the back key,
// text typed through the system's input method, and the multi-touch switch. Back ends feed it during
// the frame loop's poll step; "down this frame" values last until the next poll.
#include <optional>
#include <string>

#include "platform/base/Vector.h"

namespace platform {

class Input {
  public:
    static bool GetPointer() { return _held; }
    static bool GetPointerDown() { return _down; }
    static bool GetPointerUp() { return _up; }
    // Screen pixels, origin at the top left, y down.
    static Vector2 pointerPosition() { return _position; }
    // The same point in world units through the main camera (Camera::main); empty without a camera.
    static std::optional<Vector2> pointerWorldPosition();
    static bool GetBackKeyDown() { return _back; }
    // Text the user typed this frame (UTF-8, already composed by the input method).
    static const std::string& inputString() { return _text; }
    // The input method's unfinished composition (UTF-8), shown in the focused field until it is
    // committed (it then arrives as typed text) or cancelled. It lasts across frames.
    static const std::string& compositionString() { return _composition; }
    // Mouse-wheel movement this frame: positive y scrolls up (content moves down), positive x right.
    static Vector2 mouseScrollDelta() { return _scroll; }
    // Editing keys this frame, for text fields.
    static bool GetBackspaceDown() { return _backspace; }
    static bool GetReturnDown() { return _return; }
    // F12 on a desktop keyboard: the diagnostics console's key.
    static bool GetConsoleKeyDown() { return _console; }

    static inline bool multiTouchEnabled = true;

    // Back ends: start a new frame of input, then report what happened.
    static void BeginFrame();
    static void FeedPointer(Vector2 screenPosition, bool held);
    static void FeedBackKey() { _back = true; }
    static void FeedText(const std::string& text) {
        _text += text;
        _composition.clear();
    }
    static void FeedComposition(const std::string& text) { _composition = text; }
    static void FeedScroll(Vector2 delta) { _scroll = _scroll + delta; }
    static void FeedBackspace() { _backspace = true; }
    static void FeedReturn() { _return = true; }
    static void FeedConsoleKey() { _console = true; }
    static void Reset();

  private:
    static inline bool _held = false, _down = false, _up = false, _back = false, _backspace = false,
                       _return = false, _console = false;
    static inline Vector2 _position{};
    static inline std::string _text;
    static inline std::string _composition;
    static inline Vector2 _scroll{};
};

}  // namespace platform
