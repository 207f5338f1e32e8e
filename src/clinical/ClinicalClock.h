#pragma once
// Calendar days of the local clock, the one the home page's daily pop-up reads. The aids count play time,
// contrast and symptoms per local day; a day is a whole number (days since 1970-01-01 of the local date),
// so "the day after" is plain arithmetic across months and years.
#include <ctime>
#include <optional>
#include <string>

class ClinicalClock {
  public:
    // Today's local date as a day number.
    static int Today();
    static int DayOf(const std::tm& local);
    // "YYYY-MM-DD"
    static std::string DayText(int day);
    static std::optional<int> ParseDay(const std::string& text);
    // Moves the app's clock to local noon of `day` (running on from there), for tests and QA; every reader
    // of the local date (the daily pop-up included) then sees that day.
    static void SetTestDay(int day);
};
