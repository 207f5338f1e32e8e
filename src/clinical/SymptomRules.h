#pragma once
// When the symptom answers call for the eye doctor: a "很明显", or "有一点" on 3 of the last 5 answered
// sessions (a clear one counts there too), each time on a session that itself reports a symptom. The
// notice then stays on the home page (and holds the contrast) until the parent dismisses it.
#include <vector>

#include "clinical/ClinicalStore.h"

class SymptomRules {
  public:
    static constexpr int kWindow = 5;
    static constexpr int kALittleCount = 3;
    static constexpr double kMinSessionSeconds = 180;

    // The rule over answered sessions, newest first.
    static bool CallsForNotice(const std::vector<TrainingSession>& lastAnswered);

    // Stores the answers of a session (none: skipped) and raises the notice when the rule says so.
    static void Answer(int64_t session, const std::optional<SymptomAnswers>& answers);

    static bool NoticeShown();
    static void DismissNotice();

    // The session whose symptom panel is waiting (a session of 3 minutes or more just ended), if any.
    static std::optional<int64_t> Pending();
    static void SetPending(int64_t session);
    static void ClearPending();
};
