#pragma once
// The automation commands of the app itself, for tests and QA: "navigate" moves to any scene of the
// catalogue the way a button does, through the navigator (the update driver), from wherever the app is.
namespace platform {
class AutomationDriver;
}

class AppAutomation {
  public:
    static void Register(platform::AutomationDriver& driver);
};
