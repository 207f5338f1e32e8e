#pragma once
// Draws the game world as the main camera sees it: its background, then every active sprite, lower
// sortingOrder first and, within one order, in scene order.
#include "platform/render/DrawList.h"
#include "platform/render/SpriteTextureCache.h"

namespace platform {

class WorldRenderer {
  public:
    static void Draw(DrawList& list, SpriteTextureCache& sprites, int width, int height);
};

}  // namespace platform
