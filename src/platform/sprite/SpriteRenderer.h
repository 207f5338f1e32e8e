#pragma once
// A picture in the game world at its object's position, rotation and scale, tinted by `color`. Sprites
// are drawn under every canvas, lower sortingOrder first.
#include <memory>

#include "platform/assets/TextAsset.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

// Alpha paints a sprite over what is under it; Additive adds its colour, so two overlapping sprites of
// different pure colours both stay whole (red and blue make magenta, which either filter of red-blue
// glasses lets through as its own colour).
enum class SpriteBlend { Alpha, Additive };

class SpriteRenderer : public Component {
  public:
    std::shared_ptr<Texture2D> sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    float pixelsPerUnit = 100;  // picture pixels per world unit
    Vector2 size{};             // world size before scale; 0: the picture's own size
    SpriteBlend blend = SpriteBlend::Alpha;

    template <class V>
    void Reflect(V& v) {
        v("sprite", sprite);
        v("color", color);
        v("sortingOrder", sortingOrder);
        v("flipX", flipX);
        v("flipY", flipY);
        v("pixelsPerUnit", pixelsPerUnit);
        v("size", size);
        v("blend", blend);
    }
};

}  // namespace platform
