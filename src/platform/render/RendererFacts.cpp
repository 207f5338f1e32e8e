#include "platform/render/RendererFacts.h"

#include <SDL.h>

#include "platform/app/SystemInfo.h"

namespace platform {

void RendererFacts::Record(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return;
    auto& facts = SystemInfo::Get();
    // SDL names its drawing API ("opengl", "opengles2", "software"...); memory, vendor and ids it does
    // not tell, so they stay unknown.
    facts.graphicsDeviceName = info.name;
    facts.graphicsDeviceType = info.name;
    facts.supportedRenderTargetCount = (info.flags & SDL_RENDERER_TARGETTEXTURE) ? 1 : 0;
}

}  // namespace platform
