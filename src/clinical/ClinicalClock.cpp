/*
 * Converts between local dates and day numbers with the std::chrono calendar types, which handle
 * month lengths and leap years. Dates built from separate fields, in DayOf and ParseDay, pass
 * through Civil, which refuses impossible ones such as 30 February. Today reads the app's clock,
 * the one SetTestDay replaces.
 */
#include "clinical/ClinicalClock.h"

#include <chrono>
#include <cstdio>

#include "platform/app/Application.h"

namespace {

using namespace std::chrono;

std::optional<year_month_day> Civil(int y, int m, int d) {
    year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

}  // namespace

// std::tm counts years from 1900 and months from 0: 1 March 2024 arrives as 124, 2, 1. An
// impossible date gives 0, the number of 1970-01-01.
int ClinicalClock::DayOf(const std::tm& local) {
    auto date = Civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return date ? static_cast<int>(sys_days(*date).time_since_epoch().count()) : 0;
}

int ClinicalClock::Today() {
    return DayOf(platform::Application::LocalTime());
}

std::string ClinicalClock::DayText(int dayNumber) {
    // Day 31 becomes 1970-02-01, as day 0 is 1 January.
    year_month_day date{sys_days{days{dayNumber}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<int> ClinicalClock::ParseDay(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The extra %c catches leftover text: "2024-1-005" has ten characters, but its last 5 makes a
    // fourth match and it is refused.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    auto date = Civil(y, m, d);
    if (!date) return std::nullopt;
    return static_cast<int>(sys_days(*date).time_since_epoch().count());
}

void ClinicalClock::SetTestDay(int dayNumber) {
    year_month_day date{sys_days{days{dayNumber}}};
    std::tm noon{};
    noon.tm_year = static_cast<int>(date.year()) - 1900;
    noon.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    noon.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    noon.tm_hour = 12;
    // -1 lets mktime work out whether daylight saving applies on that date.
    noon.tm_isdst = -1;
    // The clock goes on running from that noon, so the time of day still moves for whoever reads it.
    const auto offset = system_clock::from_time_t(std::mktime(&noon)) - system_clock::now();
    // The offset is captured by value because the clock function outlives this call.
    platform::Application::SetClock([offset] { return system_clock::now() + offset; });
}
