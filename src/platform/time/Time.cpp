#include "platform/time/Time.h"

#include "platform/runtime/Runtime.h"

namespace platform {

float Time::deltaTime() {
    return Runtime::Get().time().deltaTime;
}
float Time::unscaledDeltaTime() {
    return Runtime::Get().time().unscaledDeltaTime;
}
double Time::time() {
    return Runtime::Get().time().time;
}
double Time::unscaledTime() {
    return Runtime::Get().time().unscaledTime;
}
float Time::timeScale() {
    return Runtime::Get().time().timeScale;
}
void Time::SetTimeScale(float scale) {
    Runtime::Get().time().timeScale = scale < 0 ? 0 : scale;
}
uint64_t Time::frameCount() {
    return Runtime::Get().time().frameCount;
}

}  // namespace platform
