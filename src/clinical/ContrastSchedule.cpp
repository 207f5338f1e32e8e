/*
 * Works out a day's contrast from the last stored one and the session records. For returns a
 * stored value at once; otherwise it walks forward one day at a time, asking Happened about the
 * day before and passing the answer to Next. Next is plain arithmetic, while For saves each step
 * in ClinicalStore, so even a read through Today or GoalReached can write.
 */
#include "clinical/ContrastSchedule.h"

#include <algorithm>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ClinicalStore.h"
#include "clinical/SymptomRules.h"

namespace {

// Beyond this many days without a stored value the walk stops: no play on those days changes nothing.
constexpr int kLongestWalk = 400;

}  // namespace

int ContrastSchedule::Next(int previous, Day day, bool held, int stepPoints) {
    int next = previous;
    if (day.clearSymptom) {
        next = previous - kFall;
    } else if (!held && day.goalMet) {
        next = previous + stepPoints;
    }
    // A clear symptom at 25 gives 15, kept at 20; a met goal at 95 with a step of 10 gives 105,
    // kept at 100.
    return std::clamp(next, kMin, kMax);
}

ContrastSchedule::Day ContrastSchedule::Happened(int day) {
    auto& store = ClinicalStore::Get();
    Day out;
    out.goalMet = store.DaySeconds(day) >= ClinicalSettings::GoalMinutes() * 60.0;
    for (const auto& s : store.Sessions(day, day))
        if (s.symptoms && s.symptoms->AnyClear()) out.clearSymptom = true;
    return out;
}

int ContrastSchedule::For(int day) {
    auto& store = ClinicalStore::Get();
    if (auto stored = store.Contrast(day)) return *stored;
    const auto all = store.Contrasts();
    auto after = all.upper_bound(day);
    if (after == all.begin()) {
        // Nothing stored before this day: the treatment starts here (or the clock went back).
        if (all.empty()) store.SetContrast(day, kStart);
        return all.empty() ? kStart : after->second;
    }
    // Not begin(), so an earlier entry exists to step back to.
    auto last = std::prev(after);
    int from = last->first, c = last->second;
    if (day - from > kLongestWalk) from = day - kLongestWalk;
    // Read once, so all days filled in by this walk use the present notice and step.
    const bool held = SymptomRules::NoticeShown();
    const int step = ClinicalSettings::StepPoints();
    for (int d = from + 1; d <= day; ++d) {
        c = Next(c, Happened(d - 1), held, step);
        store.SetContrast(d, c);
    }
    return c;
}

int ContrastSchedule::Today() {
    return For(ClinicalClock::Today());
}

bool ContrastSchedule::GoalReached() {
    const int today = ClinicalClock::Today();
    // Called for its side effect: it stores the missing days that the loop below reads.
    For(today);
    auto& store = ClinicalStore::Get();
    for (int d = today - kDaysAtMax + 1; d <= today; ++d) {
        auto c = store.Contrast(d);
        if (!c || *c < kMax) return false;
    }
    return true;
}
