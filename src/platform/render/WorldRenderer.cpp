/*
 * Turns the sprites the main camera can see into draw commands: it filters and sorts them, maps
 * each from world units to a pixel rectangle, and appends them to the caller's list. Nothing is
 * kept between calls. Without a main camera the list stays as it was, with no background either.
 */
#include "platform/render/WorldRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/object/Objects.h"
#include "platform/sprite/Camera.h"
#include "platform/sprite/SpriteRenderer.h"

namespace platform {

void WorldRenderer::Draw(DrawList& list, SpriteTextureCache& sprites, int width, int height) {
    Camera* camera = Camera::main();
    if (!camera) return;
    if (camera->backgroundColor.a > 0) list.Fill({0, 0, width, height}, camera->backgroundColor);

    std::vector<SpriteRenderer*> visible;
    for (SpriteRenderer* s : FindObjectsOfType<SpriteRenderer>())
        if (s->enabled() && s->sprite && s->color.a > 0) visible.push_back(s);
    // The sort must be stable, so that sprites of equal sortingOrder keep the order in which they
    // were found.
    std::stable_sort(visible.begin(), visible.end(),
                     [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });

    float unit = camera->UnitsPerPixel();
    for (SpriteRenderer* s : visible) {
        SDL_Texture* texture = sprites.Get(s->sprite);
        if (!texture) continue;
        int texW = 0, texH = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &texW, &texH);
        float ppu = s->pixelsPerUnit > 0 ? s->pixelsPerUnit : 100;
        // An explicit size counts only when both sides are positive; otherwise a 200 x 100 texture
        // at 100 pixels per unit measures 2 x 1 units, which at 0.01 units per pixel covers 200 x
        // 100 screen pixels.
        Vector2 worldSize = s->size.x > 0 && s->size.y > 0 ? s->size : Vector2{texW / ppu, texH / ppu};
        Vector3 scale = s->transform()->lossyScale();
        float w = std::fabs(worldSize.x * scale.x) / unit;
        float h = std::fabs(worldSize.y * scale.y) / unit;
        Vector3 centre = camera->WorldToScreenPoint(s->transform()->position());
        PixelRect dst{static_cast<int>(std::lround(centre.x - w / 2)),
                      static_cast<int>(std::lround(centre.y - h / 2)), static_cast<int>(std::lround(w)),
                      static_cast<int>(std::lround(h))};
        // Sprites that round to less than one pixel on a side add no command.
        if (dst.w <= 0 || dst.h <= 0) continue;
        if (dst.x >= width || dst.y >= height || dst.x + dst.w < 0 || dst.y + dst.h < 0) {
            // Outside the screen; rotation can bring a corner back in, so only unrotated ones are culled.
            if (s->transform()->worldRotationZ() == 0) continue;
        }
        // A negative scale mirrors just as a flip flag does, so the two together cancel out. The
        // size above takes absolute values, which leaves the mirroring to this step alone.
        bool fx = s->flipX != (scale.x < 0), fy = s->flipY != (scale.y < 0);
        Flip flip = fx && fy ? Flip::Both : fx ? Flip::Horizontal : fy ? Flip::Vertical : Flip::None;
        // World angles turn counter-clockwise; the screen's turn clockwise.
        list.Copy(texture, nullptr, dst, s->color, -s->transform()->worldRotationZ(), flip,
                  s->blend == SpriteBlend::Additive ? Blend::Additive : Blend::Alpha);
    }
}

}  // namespace platform
