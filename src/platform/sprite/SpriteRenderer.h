#pragma once
// A picture in the game world at its object's position, rotation and scale, tinted by `color`. Sprites
// are drawn under every canvas, lower sortingOrder first.
#include <memory>

#include "platform/assets/TextAsset.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

class SpriteRenderer : public Component {
  public:
    std::shared_ptr<Texture2D> sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    float pixelsPerUnit = 100;  // picture pixels per world unit
    Vector2 size{};             // world size before scale; 0: the picture's own size

    template <class V>
    void Reflect(V& v) {
        v("sprite", sprite);
        v("color", color);
        v("sortingOrder", sortingOrder);
        v("flipX", flipX);
        v("flipY", flipY);
        v("pixelsPerUnit", pixelsPerUnit);
        v("size", size);
    }
};

}  // namespace platform
