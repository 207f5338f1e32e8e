#pragma once
// SDL's messages go to the app's log: its own log output, and the errors our calls into it report.
#include <string>
#include <string_view>

namespace platform {

class SdlLog {
  public:
    // Routes SDL_Log output (all SDL libraries) to platform::Log. Idempotent.
    static void Install();
    // Logs "<what>: <SDL_GetError()>" as an error and returns that line.
    static std::string Error(std::string_view what);
};

}  // namespace platform
