#pragma once
// A picture or a plain coloured shape on the canvas; it may stop pointer hits for what lies below. A shape
// may have an outline just inside its edge, so that a control reads as one against a page of nearly its
// own colour. A shape with a transparent fill draws no outline either (a text link).
#include <memory>

#include "platform/assets/TextAsset.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

class Image : public Component {
  public:
    std::shared_ptr<Texture2D> sprite;
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    float cornerRadius = 0;
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;  // canvas units; 0: none

    template <class V>
    void Reflect(V& v) {
        v("sprite", sprite);
        v("color", color);
        v("raycastTarget", raycastTarget);
        v("cornerRadius", cornerRadius);
        v("outlineColor", outlineColor);
        v("outlineWidth", outlineWidth);
    }
};

}  // namespace platform
