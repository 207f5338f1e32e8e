#pragma once
// The automation commands of the clinical aids, for tests and QA: "clinical" (the stored state, and with
// "set" the settings as the settings area would change them), "calibrate" (a screen calibration) and
// "report" (the parent report as PDF and PNG), "clock" (the day of the app's clock), "background" (the app
// leaving for the background and coming back).
#include "platform/base/Json.h"

namespace platform {
class AutomationDriver;
}

class ClinicalAutomation {
  public:
    static void Register(platform::AutomationDriver& driver);

    static platform::Json State();
    // Applies every recognised key of `set`; a bad value throws std::runtime_error before anything changes.
    static void Apply(const platform::Json& set);
};
