/*
 * Reads each value straight from the time state of the current scheduler and keeps no copy, so
 * callers see what the last frame advance left there.
 */
#include "platform/time/Time.h"

#include "platform/time/Scheduler.h"

namespace platform {

float Time::deltaTime() {
    return Scheduler::Current().time().deltaTime;
}
float Time::unscaledDeltaTime() {
    return Scheduler::Current().time().unscaledDeltaTime;
}
double Time::time() {
    return Scheduler::Current().time().time;
}
double Time::unscaledTime() {
    return Scheduler::Current().time().unscaledTime;
}
float Time::timeScale() {
    return Scheduler::Current().time().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale becomes 0, which stops scaled time but not unscaled time. The new scale
    // first shows in deltaTime at the next advance.
    Scheduler::Current().time().timeScale = scale < 0 ? 0 : scale;
}
uint64_t Time::frameCount() {
    return Scheduler::Current().time().frameCount;
}

}  // namespace platform
