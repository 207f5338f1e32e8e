/*
 * Reports the system clock as whole seconds since the Unix epoch.
 */
#include "SystemClock.h"

#include <chrono>

std::int64_t SystemClock::Now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
