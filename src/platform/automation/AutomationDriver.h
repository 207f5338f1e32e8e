#pragma once
// Drives the app headless for tests and QA: one JSON command per line in, one JSON answer per line out.
// Time advances only through "tick" and the input commands, in frames of 1/60 s, so a run is the same
// every time. Input commands (click, type, toggle, select, drag, key) act like a finger and keys: they go
// through the event system in the frame loop's poll step, so what a person could not reach (hidden,
// disabled, under another panel) is not reached either, and each runs the frames it needs. The pointer
// commands (press, move, release) hold the primary pointer the way a finger does, across frames, for what
// reads Input in its Update; the event system takes the pointer up from the frame after.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Vector.h"
#include "platform/runtime/RealTimeLoop.h"
#include "platform/runtime/Runtime.h"

namespace platform {

class InputField;

class AutomationDriver {
  public:
    // A command's answer data (merged into {"ok":true,...}); throw std::runtime_error for {"ok":false}.
    using Command = std::function<Json(const Json& command)>;

    explicit AutomationDriver(Runtime& runtime);

    void AddCommand(std::string name, Command command);
    // Answers one command line.
    Json Handle(std::string_view line);
    // Reads commands until "quit", the end of input, or the app asking to quit.
    int Run(std::istream& in, std::ostream& out);
    // Keeps the paced ticks' frame log (the real-time loop's) and writes it to `file` when Run ends.
    void KeepFrameLog(std::filesystem::path file) { _frameLog = std::move(file); }

    static constexpr float kFrame = 1.0f / 60.0f;
    // The pointer id of the driver's virtual finger, apart from the mouse or touch of a window.
    static constexpr int kPointerId = 100;
    // Moves of a drag between press and release.
    static constexpr int kDragSteps = 5;

  private:
    Json Tick(const Json& c);
    Json Tree() const;
    Json Call(const Json& c);
    Json Get(const Json& c);
    Json Set(const Json& c);
    Json Prefs() const;
    Component* FindComponent(const std::string& type) const;
    // The input field that a field's reference (as `get` answers it) stands for: the field itself, or
    // the field whose label it is. Null for anything else.
    InputField* InputFieldBehind(const Json& reference) const;

    Json Click(const Json& c);
    Json Type(const Json& c);
    Json SetToggle(const Json& c);
    Json Select(const Json& c);
    Json Drag(const Json& c);
    Json Key(const Json& c);
    // The primary pointer, as a finger or the left button: pressed, moved or released at a position.
    enum class PointerAction { Press, Move, Release };
    Json Pointer(const Json& c, PointerAction action);
    Json ReadText(const Json& c) const;
    GameObject* FindObject(const Json& c, const char* key) const;
    // One frame whose poll step runs `input` (pointer reports, keys, text) after the back end's input.
    void Frame(std::function<void()> input);
    void Tap(Vector2 screenPoint);

    // Input waiting for the next frame's poll step; shared with the frame hook, which may outlive us.
    struct PendingInput {
        std::vector<std::function<void()>> actions;
    };
    std::shared_ptr<PendingInput> _pending = std::make_shared<PendingInput>();
    bool _hooked = false;

    Runtime& _runtime;
    // For paced ticks ("paced":true): real time, as the app runs without the driver.
    std::unique_ptr<RealTimeLoop> _paced;
    std::filesystem::path _frameLog;
    std::map<std::string, Command, std::less<>> _commands;
    bool _quit = false;
};

}  // namespace platform
