#pragma once
// Drives the app headless for tests and QA: one JSON command per line in, one JSON answer per line out.
// Time advances only through "tick", in frames of 1/60 s, so a run is the same every time.
#include <functional>
#include <iosfwd>
#include <map>
#include <string>

#include "platform/json/Json.h"
#include "platform/runtime/Runtime.h"

namespace platform {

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

    static constexpr float kFrame = 1.0f / 60.0f;

  private:
    Json Tick(const Json& c);
    Json Tree() const;
    Json Call(const Json& c);
    Json Get(const Json& c);
    Json Set(const Json& c);
    Json Prefs() const;
    Component* FindComponent(const std::string& type) const;

    Runtime& _runtime;
    std::map<std::string, Command, std::less<>> _commands;
    bool _quit = false;
};

}  // namespace platform
