#pragma once
// Treatment mode's fellow-eye contrast, one value per local day. It starts at 20 %; after a day on which
// the daily goal was played and no clear symptom was reported it rises the next day by the parent's step
// (0, 5 or 10 points); after a day with a clear symptom it falls by 10 points; while the symptom notice is
// up it holds; it stays within 20 to 100 %. Each day's value is stored the first time it is asked for, so
// the curve of past days never changes.
#include <optional>

class ContrastSchedule {
  public:
    static constexpr int kStart = 20;
    static constexpr int kMin = 20;
    static constexpr int kMax = 100;
    static constexpr int kFall = 10;
    // Days at 100 % after which the mode's goal counts as reached.
    static constexpr int kDaysAtMax = 7;

    struct Day {
        bool goalMet = false;
        bool clearSymptom = false;
    };
    // The next day's contrast from the previous day's value and what happened that day.
    static int Next(int previous, Day day, bool held, int stepPoints);

    // The contrast of `day` (percent), computed forward from the last stored day and stored.
    static int For(int day);
    static int Today();
    // Whether the contrast has been at 100 % on the last seven stored days up to today.
    static bool GoalReached();
    // What happened on `day`, from the session records.
    static Day Happened(int day);
};
