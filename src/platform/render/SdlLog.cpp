/*
 * Gives SDL's own messages and its last error text one way into the app's log, choosing the log
 * level by SDL's priority.
 */
#include "platform/render/SdlLog.h"

#include <SDL.h>

#include "platform/base/Log.h"

namespace platform {
namespace {
void SDLCALL Route(void*, int, SDL_LogPriority priority, const char* message) {
    std::string line = std::string("SDL: ") + (message ? message : "");
    if (priority >= SDL_LOG_PRIORITY_ERROR) {
        Log::Error(line);
    } else if (priority == SDL_LOG_PRIORITY_WARN) {
        Log::Warning(line);
    } else {
        Log::Info(line);
    }
}
}  // namespace

void SdlLog::Install() {
    SDL_LogSetOutputFunction(Route, nullptr);
    // SDL itself drops anything below a warning, so such messages do not reach Route at this
    // setting.
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_WARN);
}

std::string SdlLog::Error(std::string_view what) {
    std::string line = std::string(what) + ": " + SDL_GetError();
    Log::Error(line);
    return line;
}

}  // namespace platform
