#pragma once
// A picture or a plain coloured shape on the canvas; it may stop pointer hits for what lies below.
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

    template <class V>
    void Reflect(V& v) {
        v("sprite", sprite);
        v("color", color);
        v("raycastTarget", raycastTarget);
        v("cornerRadius", cornerRadius);
    }
};

}  // namespace platform
