#pragma once
// Adds the drawing back end's facts (its renderer's name) to the device's system information.
struct SDL_Renderer;

namespace platform {

class RendererFacts {
  public:
    static void Record(SDL_Renderer* renderer);
};

}  // namespace platform
